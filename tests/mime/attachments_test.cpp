#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus_file.h"
#include "mime/attachments.h"
#include "mime/mime_body.h"
#include "support/temp_dir.h"

namespace {

// Every part the display lists is offered, in the display's order, with the
// bytes its transfer encoding stood for.
TEST(MimeAttachments, ListsThePartsTheDisplayListsWithTheirBytes)
{
    const std::string message = corpusFile("attachments.eml");
    const std::vector<MimeAttachment> parts = mimeAttachments(message);
    ASSERT_EQ(parts.size(), 4u);
    // The path is kept here on purpose: cleaning is left to proposedFileName, which makes "passwd"
    // of it.
    EXPECT_EQ(parts[0].fileName, "/etc/passwd");
    EXPECT_EQ(parts[0].type, "application/pdf");
    EXPECT_EQ(parts[0].content, corpusFile("binary.pdf"));
    // A text part sent as an attachment is saved as it was written: its own
    // line ends, no charset conversion, the soft line break undone.
    EXPECT_EQ(parts[1].fileName, "../../notes über.txt");
    EXPECT_EQ(parts[1].type, "text/plain");
    EXPECT_EQ(parts[1].content, "Line one\r\nwith \xE2\x9C\x93");
    // A part without a name is still offered, with an empty name, and its display line below
    // starts with the type instead.
    EXPECT_EQ(parts[2].fileName, "");
    EXPECT_EQ(parts[2].content, "raw");
    EXPECT_EQ(parts[3].fileName, "a\\b.png");
    EXPECT_EQ(parts[3].content, "\x89PNG\r\n\x1A\n");

    // The display is the reference for order and size. Its sizes count decoded bytes: "Line one",
    // the line end, "with " and the three-byte check mark make 8 + 2 + 5 + 3 = 18.
    const auto lines = mimeBodyLines(message);
    ASSERT_TRUE(lines.has_value());
    std::vector<std::string> partLines;
    for (const std::string& line : *lines)
        if (line.rfind("[", 0) == 0)
            partLines.push_back(line);
    EXPECT_EQ(partLines,
        (std::vector<std::string> { "[/etc/passwd: application/pdf, 1227 bytes]",
            "[../../notes über.txt: text/plain, 18 bytes]", "[application/octet-stream, 3 bytes]",
            "[a\\b.png: image/png, 8 bytes]" }));
}

TEST(MimeAttachments, PdfIsSavedBackByteForByte)
{
    const std::vector<MimeAttachment> parts = mimeAttachments(corpusFile("attachments.eml"));
    ASSERT_FALSE(parts.empty());
    TempDir dir;
    // Saving over an older, longer file leaves only the part's bytes.
    dir.write("out.pdf", std::string(5000, 'x'));
    ASSERT_TRUE(saveAttachment(parts[0], dir.file("out.pdf")));
    EXPECT_EQ(dir.read("out.pdf"), corpusFile("binary.pdf"));
    // The directories are not there, and the failure comes back as false.
    EXPECT_FALSE(saveAttachment(parts[0], dir.file("no/such/dir/out.pdf")));
}

// The outer multipart holds a whole message, which holds a multipart of its own with another
// boundary. The search has to descend through both, and it passes over the inner text part because
// that is shown as text.
TEST(MimeAttachments, PartsInsideAForwardedMessageAreOffered)
{
    const std::string message
        = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
          "--o\r\nContent-Type: message/rfc822\r\n\r\n"
          "Subject: inner\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"i\"\r\n\r\n"
          "--i\r\nContent-Type: text/plain\r\n\r\ninner text\r\n"
          "--i\r\nContent-Type: application/zip; name=\"x.zip\"\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\nUEsFBg==\r\n--i--\r\n--o--\r\n";
    const std::vector<MimeAttachment> parts = mimeAttachments(message);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].fileName, "x.zip");
    EXPECT_EQ(parts[0].content, "PK\x05\x06");
}

// Names written as encoded words (as many mailers do, against the rules)
// come out decoded; the disposition's name goes before the type's.
TEST(MimeAttachments, EncodedWordNamesAreDecoded)
{
    // The first part has two competing names, the second just the one in its type. The ISO-8859-1
    // byte E9 must come out as UTF-8 "é". This message also uses bare line feeds, where the one
    // above has CRLF.
    const std::vector<MimeAttachment> parts
        = mimeAttachments("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                          "--b\nContent-Type: application/pdf; name=\"=?UTF-8?Q?caf=C3=A9.pdf?=\"\n"
                          "Content-Disposition: attachment; filename=\"=?ISO-8859-1?Q?r=E9sum=E9.pdf?=\"\n\nx\n"
                          "--b\nContent-Type: application/pdf; name=\"=?UTF-8?Q?caf=C3=A9.pdf?=\"\n\nx\n--b--\n");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].fileName, "résumé.pdf");
    EXPECT_EQ(parts[1].fileName, "café.pdf");
}

TEST(MimeAttachments, NoneWhereNothingIsListed)
{
    EXPECT_TRUE(mimeAttachments(corpusFile("alternative.eml")).empty());
    EXPECT_TRUE(mimeAttachments(corpusFile("qp_latin1.eml")).empty());
    EXPECT_TRUE(mimeAttachments("").empty());
    // Parts nested too deep are listed unopened and offer nothing to save.
    EXPECT_TRUE(mimeAttachments(corpusFile("nested_100.eml")).empty());
}

struct NameCase {
    const char* given;
    const char* proposed;
};

TEST(ProposedFileName, KeepsOnlyTheLastComponent)
{
    const NameCase cases[] = {
        { "report.pdf", "report.pdf" },
        { "../../x", "x" },
        { "/etc/passwd", "passwd" },
        { "a\\b", "b" },
        { "C:\\Users\\x\\doc.txt", "doc.txt" },
        { "dir/", "attachment3" },
        { "", "attachment3" },
        { "..", "attachment3" },
        { ".", "attachment3" },
        { "../..", "attachment3" },
        { ".bashrc", "bashrc" },
        { "  spaced name.txt  ", "spaced name.txt" },
        { "trailing.", "trailing" },
        { "tab\there\r\n.txt", "tabhere.txt" },
        { "caf\xC3\xA9.txt", "caf\xC3\xA9.txt" },
        { "x/\x01\x7F", "attachment3" },
        // Bidirectional controls, which would show the name in another order.
        { "invoice\xE2\x80\xAEtxt.exe", "invoicetxt.exe" },
        { "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE"
          "a"
          "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
            "a" },
        { "\xE2\x80\xAE.bashrc", "bashrc" },
        { "\xE2\x81\xA6/\xE2\x81\xA9", "attachment3" },
        { "\xE2\x80\xAE", "attachment3" },
        // Their neighbours in the same blocks stay.
        { "a\xE2\x80\xA9"
          "b\xE2\x80\xAF"
          "c\xE2\x81\xA5"
          "d\xE2\x81\xAA",
            "a\xE2\x80\xA9"
            "b\xE2\x80\xAF"
            "c\xE2\x81\xA5"
            "d\xE2\x81\xAA" },
        // A byte sequence cut short at the end.
        { "name\xE2\x80", "name\xE2\x80" },
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(proposedFileName(c.given, 3), c.proposed) << '"' << c.given << '"';
}

// The limit is 255 bytes, not characters. The 400-byte name would be split inside its 128th "ü"
// there, so the cut moves back to 254 bytes, 127 whole characters.
TEST(ProposedFileName, LongNameIsCutBetweenCharacters)
{
    std::string name;
    for (int i = 0; i < 200; ++i)
        name += "\xC3\xBC"; // ü, two bytes
    const std::string proposed = proposedFileName("dir/" + name, 1);
    // The full 254 bytes remain, so "dir/" was removed before the length was measured.
    EXPECT_EQ(proposed, name.substr(0, 254));
    // With one-byte characters the limit is used to the full.
    EXPECT_EQ(proposedFileName(std::string(300, 'a'), 1), std::string(255, 'a'));
}

} // namespace
