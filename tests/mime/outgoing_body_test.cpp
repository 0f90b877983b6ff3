/*
 * Checks what outgoingBody makes of typed text and attached files: the MIME header lines, if any
 * are needed, and the body lines. The table covers text alone, where the header depends on
 * non-ASCII characters and on whether a line flows. The attachment test writes three files into
 * one message and reads it back with mimeAttachments and mimeBodyLines, so names, bytes and text
 * must survive the whole trip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corpus_file.h"
#include "mime/attachments.h"
#include "mime/mime_body.h"
#include "mime/outgoing_body.h"

namespace {

using Lines = std::vector<std::string>;

// 75 characters ending in the blank the editor broke at, and the word that
// did not fit.
const std::string Broken = std::string(70, 'x') + " word ";
// Ten letters do not fit after Broken, so the pair reads as one paragraph broken by the editor and
// makes the body flowed.
const std::string NextWord = "abcdefghij";

struct TextCase {
    const char* name;
    Lines text;
    // Set when the header outside this body has non-ASCII text. An ASCII body is then declared
    // UTF-8 and 8bit all the same, as in Utf8SubjectOnly.
    bool headerEightBit;
    // Empty means that plain ASCII text with no flowed line goes out without MIME headers.
    Lines wantHeader;
};

class OutgoingText : public ::testing::TestWithParam<TextCase> { };

TEST_P(OutgoingText, DeclaresCharsetAndFlow)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(outgoingBody(c.text, c.headerEightBit).headerLines, c.wantHeader);
}

// The literals are split after \x9f because a hex escape takes as many hex digits as follow, and
// the "e" would become part of it.
const TextCase textCases[] = {
    { "AsciiAsTyped", { "Hello", "", "Bye" }, false, {} },
    { "Utf8",
        { "Gr\xc3\xbc\xc3\x9f"
          "e" },
        false, { "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit" } },
    { "Utf8SubjectOnly", { "Hello" }, true,
        { "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit" } },
    { "FlowedAscii", { Broken, NextWord }, false,
        { "MIME-Version: 1.0", "Content-Type: text/plain; charset=US-ASCII; format=flowed; delsp=no",
            "Content-Transfer-Encoding: 7bit" } },
    { "FlowedUtf8", { Broken, NextWord + " \xe2\x82\xac" }, false,
        { "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8; format=flowed; delsp=no",
            "Content-Transfer-Encoding: 8bit" } },
};

INSTANTIATE_TEST_SUITE_P(Cases, OutgoingText, ::testing::ValuesIn(textCases),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Puts two ordinary headers in front and the empty line between header and body, without which the
// readers would take the body for more header lines.
std::string messageOf(const OutgoingBody& body)
{
    std::string message = "From: a@test.lan\nSubject: files\n";
    for (const std::string& line : body.headerLines)
        message += line + "\n";
    message += "\n";
    for (const std::string& line : body.lines)
        message += line + "\n";
    return message;
}

// Gives rounds * 256 + 5 bytes, 76805 for 300 rounds, with NUL, bare CR and bare LF among them.
// The end is the lone dot line that closes a message in SMTP, which must not cut the file short.
std::string everyByte(int rounds)
{
    std::string bytes;
    for (int round = 0; round < rounds; ++round)
        for (int value = 0; value < 256; ++value)
            bytes += char(value);
    return bytes + "\r\n.\r\n";
}

TEST(OutgoingAttachments, ReadBackByteForByteWithTypeAndName)
{
    // One name with a blank and non-ASCII characters, one plain text file, and one with every byte
    // value, so that both the name and the content are put to the test.
    const std::vector<OutgoingAttachment> files {
        { "Gr\xc3\xbc\xc3\x9f"
          "e \xe2\x82\xac.pdf",
            corpusFile("binary.pdf") },
        { "notes.txt", "plain words\n" },
        { "raw.bin", everyByte(300) },
    };
    const OutgoingBody body = outgoingBody({ Broken, NextWord, "",
                                               "Gr\xc3\xbc\xc3\x9f"
                                               "e" },
        false, files);
    const std::string message = messageOf(body);

    const std::vector<MimeAttachment> back = mimeAttachments(message);
    // Ends the test on a wrong count, because the loop uses one index for both lists.
    ASSERT_EQ(back.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(back[i].fileName, files[i].name);
        // EXPECT_TRUE keeps a failure readable: it prints the file name, where EXPECT_EQ would
        // print both contents.
        EXPECT_TRUE(back[i].content == files[i].content) << files[i].name;
    }
    // The media type comes from the content, whatever the name says.
    EXPECT_EQ(back[0].type, "application/pdf");
    EXPECT_EQ(back[1].type, "text/plain");
    // The text part stays flowed and UTF-8, and shows joined.
    const auto shown = mimeBodyLines(message);
    ASSERT_TRUE(shown.has_value());
    ASSERT_GE(shown->size(), 3u);
    // Four typed lines give three here, as Broken and NextWord join into one. Lines for the
    // attachments may follow, so the rest is not compared.
    EXPECT_EQ((Lines(shown->begin(), shown->begin() + 3)),
        (Lines { Broken + NextWord, "",
            "Gr\xc3\xbc\xc3\x9f"
            "e" }));

    // The name that is not ASCII goes as an RFC 2231 parameter; every line
    // of the body is short, as base64 is.
    EXPECT_NE(message.find("filename*=UTF-8''Gr%C3%BC%C3%9Fe%20%E2%82%AC.pdf"), std::string::npos)
        << message.substr(0, 2000);
    EXPECT_NE(message.find("filename=notes.txt"), std::string::npos);
    // Base64 rows have at most 76 characters, and the text must keep to that as well: Broken is
    // just 70 + 6 = 76 with its blanks.
    EXPECT_TRUE(
        std::all_of(body.lines.begin(), body.lines.end(), [](const std::string& line) { return line.size() <= 76; }));
    EXPECT_EQ(body.headerLines.front(), "MIME-Version: 1.0");
}

} // namespace
