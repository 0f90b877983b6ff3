#pragma once
// The walk through a parsed message that both the display lines and the
// attachment list follow, so the parts a reader sees listed are exactly the
// parts that can be saved. Internal to mime/: it shows GMime types.
#include <gmime/gmime.h>

#include <string>
#include <string_view>
#include <vector>

// Owns one GObject reference.
template <typename T>
struct GRef {
    explicit GRef(T* object)
        : p(object)
    {
    }
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    T* p;
};

// The message parsed from its bytes; a null pointer when they cannot be read
// as a message at all. The message reads its parts from `bytes`, which must
// stay as they are while it lives.
GRef<GMimeMessage> parseMimeMessage(std::string_view bytes);

class PartWalk {
public:
    // The display lines of the walked parts.
    std::vector<std::string> lines;
    // The leaf parts listed as a part line, in the order of their lines.
    std::vector<GMimePart*> listedParts;
    // False: every text part is converted by the library (the reading the
    // quicker one is held to).
    bool quickText = true;

    void walk(GMimeObject* object, int depth);

private:
    void addText(std::string_view text);
    void addTextPart(GMimeTextPart* part);
    void joinIfFlowed(GMimeObject* part, size_t first);
    void separate();
    void addHeaders(GMimeObject* message);
    void addPartLine(GMimeObject* object);
};

// The part's content after its transfer encoding is undone.
std::string decodedContent(GMimePart* part);
