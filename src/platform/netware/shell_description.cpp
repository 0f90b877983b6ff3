/*
 * Turns the text of a shell description into a ShellDescription, line by line. Parser::line picks
 * a handler by the first word; the handler takes its fields off the rest of the line and either
 * stores them or records an error, so one bad line does not stop the parse. m_current ties
 * property lines to the last accepted object line. Names are stored in upper case, which
 * findObject relies on.
 */
#include "platform/netware/shell_description.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

// Folds ASCII letters alone, so the result does not depend on the locale.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Takes the next blank-separated word off the front of `s`.
std::string_view takeWord(std::string_view& s)
{
    size_t start = 0;
    while (start < s.size() && isBlank(s[start]))
        ++start;
    size_t end = start;
    while (end < s.size() && !isBlank(s[end]))
        ++end;
    // The word is empty when just blanks were left, which callers take as a missing field. It is a
    // view into the caller's text, not a copy.
    std::string_view word = s.substr(start, end - start);
    s.remove_prefix(end);
    return word;
}

std::string_view trimmed(std::string_view s)
{
    // Dropping '\r' lets files with CR LF line ends parse like the others.
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<uint32_t> number(std::string_view word, int base, uint32_t maximum)
{
    uint32_t value = 0;
    if (word.empty())
        return std::nullopt;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // The whole word must be digits of the base: "12a" in base 10 stops at 'a' and is refused, and
    // so is "0x1A" in base 16, which stops at 'x'. Hexadecimal fields are therefore written
    // without a prefix.
    if (error != std::errc() || end != word.data() + word.size() || value > maximum)
        return std::nullopt;
    return value;
}

class Parser {
public:
    explicit Parser(std::string_view base)
        : m_base(base)
    {
    }

    void line(int number, std::string_view text)
    {
        m_number = number;
        text = trimmed(text);
        if (text.empty() || text.front() == '#')
            return;
        std::string keyword = upper(takeWord(text));
        if (keyword == "CONNECTION")
            connection(text);
        else if (keyword == "LOGIN")
            login(text);
        else if (keyword == "VOLUME")
            volume(text);
        else if (keyword == "OBJECT")
            object(text);
        else if (keyword == "PROPERTY")
            property(text);
        else if (keyword == "FAIL")
            failure(text);
        else
            error("unknown keyword " + keyword);
    }

    ShellDescription finish()
    {
        // Checked at the end because the object line may come after the login line. The login name
        // is kept despite the error.
        if (!m_shell.login.empty() && !findObject(m_shell, 1, m_shell.login))
            m_shell.errors.push_back("login " + m_shell.login + " names no user object");
        // Moves the result out, so finish is to be called once, after the last line.
        return std::move(m_shell);
    }

private:
    void error(const std::string& message)
    {
        m_shell.errors.push_back("line " + std::to_string(m_number) + ": " + message);
    }

    // Records the error itself; handlers store their value after this returns true, so a line with
    // surplus text changes nothing.
    bool atEnd(std::string_view rest)
    {
        if (trimmed(rest).empty())
            return true;
        error("unexpected text after the fields");
        return false;
    }

    void connection(std::string_view rest)
    {
        std::optional<uint32_t> value = number(takeWord(rest), 10, 255);
        if (!value)
            return error("connection needs a number from 0 to 255");
        if (atEnd(rest))
            m_shell.connection = uint8_t(*value);
    }

    void login(std::string_view rest)
    {
        std::string_view name = takeWord(rest);
        if (name.empty())
            return error("login needs an object name");
        if (atEnd(rest))
            m_shell.login = upper(name);
    }

    void volume(std::string_view rest)
    {
        std::string name = upper(takeWord(rest));
        // The directory is the whole rest of the line, so it may contain blanks.
        std::string directory(trimmed(rest));
        if (name.empty() || directory.empty())
            return error("volume needs a name and a directory");
        // With the base "/srv/nw/", the line "volume sys data" maps SYS to "/srv/nw/data/". The
        // base must already end with '/', since none is put between the two parts.
        if (directory.front() != '/')
            directory = std::string(m_base) + directory;
        if (directory.back() != '/')
            directory += '/';
        m_shell.volumes[name] = directory;
    }

    void object(std::string_view rest)
    {
        std::optional<uint32_t> type = number(takeWord(rest), 10, 0xFFFE);
        std::optional<uint32_t> id = number(takeWord(rest), 16, 0xFFFFFFFF);
        std::string name = upper(takeWord(rest));
        // The limit of 47 leaves a closing zero in the 48-byte name field of replies. ID 0 is
        // refused because a connection reply uses it for "no object".
        if (!type || *type == 0 || !id || *id == 0 || name.empty() || name.size() > 47)
            return error("object needs a type, a non-zero hexadecimal ID and a name of at most 47 characters");
        if (!atEnd(rest))
            return;
        if (findObject(m_shell, uint16_t(*type), name))
            return error("object " + name + " is given twice");
        m_shell.objects.push_back(BinderyObject { uint16_t(*type), *id, name, {} });
        // The size after the push is the new object's 1-based index, which leaves 0 for "no object
        // yet". An index stays right when the vector reallocates; a pointer would not.
        m_current = m_shell.objects.size();
    }

    void property(std::string_view rest)
    {
        if (m_current == 0)
            return error("property before any object");
        BinderyProperty property;
        property.name = upper(takeWord(rest));
        std::optional<uint32_t> segment = number(takeWord(rest), 10, 255);
        std::string form = upper(takeWord(rest));
        if (property.name.empty() || property.name.size() > 15 || !segment || *segment == 0)
            return error("property needs a name of at most 15 characters and a segment from 1 to 255");
        property.segment = uint8_t(*segment);
        if (form == "TEXT") {
            // The text runs to the end of the line with its inner blanks kept; blanks at both ends
            // are lost.
            std::string_view text = rest;
            while (!text.empty() && isBlank(text.front()))
                text.remove_prefix(1);
            if (text.size() > PropertyValueSize)
                return error("text longer than 128 characters");
            std::copy(text.begin(), text.end(), property.value.begin());
        } else if (form == "IDS") {
            size_t count = 0;
            for (std::string_view word = takeWord(rest); !word.empty(); word = takeWord(rest)) {
                std::optional<uint32_t> id = number(word, 16, 0xFFFFFFFF);
                if (!id)
                    return error("not a hexadecimal ID: " + std::string(word));
                if (count == IdsPerSegment)
                    return error("more than 32 IDs in one segment");
                // Stored high byte first, four bytes to an ID: 0001A2F3 as the second ID (count =
                // 1) fills bytes 4 to 7 with 00 01 A2 F3.
                for (int shift = 24, i = 0; shift >= 0; shift -= 8, ++i)
                    property.value[count * 4 + size_t(i)] = uint8_t(*id >> shift);
                ++count;
            }
            property.flags = 2;
        } else {
            return error("property value must be \"text\" or \"ids\"");
        }
        BinderyObject& owner = m_shell.objects[m_current - 1];
        // A property may span several segments, but each number may occur once, since a read looks
        // for a single match. The object is changed after the whole line has passed.
        for (const BinderyProperty& existing : owner.properties)
            if (existing.name == property.name && existing.segment == property.segment)
                return error("segment given twice");
        owner.properties.push_back(property);
    }

    void failure(std::string_view rest)
    {
        std::optional<uint32_t> subfunction = number(takeWord(rest), 16, 0xFF);
        std::string_view codeWord = takeWord(rest);
        // A missing code means 0xFF, while an unreadable one is an error: "fail 3D" answers FFh
        // and "fail 3D FB" answers FBh. Code 0 is refused because it means success.
        std::optional<uint32_t> code = codeWord.empty() ? std::optional<uint32_t>(0xFF) : number(codeWord, 16, 0xFF);
        if (!subfunction || !code || *code == 0)
            return error("fail needs a hexadecimal subfunction and a non-zero completion code");
        if (atEnd(rest))
            m_shell.failures[uint8_t(*subfunction)] = uint8_t(*code);
    }

    std::string_view m_base;
    ShellDescription m_shell;
    size_t m_current = 0; // 1-based index of the object that property lines belong to
    int m_number = 0;
};

} // namespace

ShellDescription parseShellDescription(std::string_view text, std::string_view baseDirectory)
{
    Parser parser(baseDirectory);
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Blank and comment lines are counted too, so error messages give the line's place in the
        // file.
        parser.line(++number, line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return parser.finish();
}

const BinderyObject* findObject(const ShellDescription& shell, uint16_t type, std::string_view name)
{
    // Stored names are already in upper case, so folding the wanted name is enough. The result
    // points into shell.objects and holds as long as that list is not changed or destroyed.
    std::string wanted = upper(name);
    for (const BinderyObject& object : shell.objects)
        if (object.type == type && object.name == wanted)
            return &object;
    return nullptr;
}
