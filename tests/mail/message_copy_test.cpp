/*
 * Feeds raw folder bytes line by line to a MessageCopy until it wants no more, then compares the
 * text it appended with the expected stored form.
 */
#include "folder_lines.h"
#include "mail/message_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CopyCase {
    const char* name;
    std::string bytes; // from the message's separator on
    std::string copied;
};

// The rows fix the stored form: CR LF after each line whatever ended it in the source, and at most
// 255 bytes of text per line, so 300 become 255.
const std::vector<CopyCase> copyCases = {
    { "up to the next separator", "From a d\r\nH: 1\r\n\r\nb\r\nFrom b e\r\nx\r\n", "From a d\r\nH: 1\r\n\r\nb\r\n" },
    { "to the end of the file", "From a d\r\n\r\nb\r\n", "From a d\r\n\r\nb\r\n" },
    { "lf and lone cr become cr lf", "From a d\n\nb1\rb2", "From a d\r\n\r\nb1\r\nb2\r\n" },
    { "no final line end", "From a d\r\n\r\nlast", "From a d\r\n\r\nlast\r\n" },
    { "header runs into the next separator", "From a d\r\nH: 1\r\nFrom b e\r\n", "From a d\r\nH: 1\r\n" },
    { "quoted lines stay quoted", "From a d\r\n\r\n>From x\r\n", "From a d\r\n\r\n>From x\r\n" },
    { "a long line is cut", "From a d\r\n\r\n" + std::string(300, 'y') + "\r\n",
        "From a d\r\n\r\n" + std::string(255, 'y') + "\r\n" },
    { "a lone separator at the end", "From a d", "From a d\r\n" },
    { "a deleted separator is copied as it stands", "From ***\r\n\r\nb\r\n", "From ***\r\n\r\nb\r\n" },
};

TEST(MessageCopy, CopiesOneMessageInTheStoredForm)
{
    for (const CopyCase& c : copyCases) {
        // Text already in the output must survive, since the copy appends.
        std::string out = "before\r\n";
        MessageCopy copy(out);
        // A false return means the message is complete; feeding on would offer lines of the next
        // one.
        for (const FolderLine& line : folderLines(c.bytes))
            if (!copy.feed(line.text, line.last))
                break;
        EXPECT_EQ(out, "before\r\n" + c.copied) << c.name;
    }
}

} // namespace
