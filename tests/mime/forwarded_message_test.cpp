/*
 * Checks the MIME entity that forwards a message: a multipart/mixed with the typed text first and
 * the original as message/rfc822 after it. The tests join the header and body lines of
 * forwardingEntity into one message and search it for the declarations wanted. The first test also
 * reads that message back with mimeAttachments and mimeBodyLines, so that writer and readers are
 * held to the same format.
 */
#include "mime/forwarded_message.h"

#include <gtest/gtest.h>

#include "mime/attachments.h"
#include "mime/mime_body.h"

namespace {

// The line that starts with a dot must come through with its single dot, and the base64 row holds
// the six bytes 0 to 5.
const std::string Forwarded = "From: a@site1\nSubject: files\nMIME-Version: 1.0\n"
                              "Content-Type: multipart/mixed; boundary=\"in\"\n\n--in\nContent-Type: text/plain\n\n"
                              ".dotted line\n--in\nContent-Type: application/octet-stream; name=a.bin\n"
                              "Content-Transfer-Encoding: base64\n\nAAECAwQF\n--in--\n";

std::string joined(const MimeEntity& entity)
{
    std::string message;
    for (const std::string& line : entity.headerLines)
        message += line + "\n";
    message += "\n";
    for (const std::string& line : entity.bodyLines)
        message += line + "\n";
    return message;
}

// The typed text first, then the message exactly as it came, whose parts a
// reader can still save.
TEST(ForwardingEntity, TheTextThenTheMessageAsItCame)
{
    const std::string message = joined(forwardingEntity({ "Have a look.", "Grüße" }, Forwarded));
    // rfind with position 0 matches at the start or nowhere, so this checks what the message
    // begins with.
    EXPECT_EQ(message.rfind("MIME-Version: 1.0\nContent-Type: multipart/mixed", 0), 0u) << message;
    EXPECT_NE(message.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos) << message;
    EXPECT_NE(message.find("Content-Transfer-Encoding: 8bit"), std::string::npos) << message;
    EXPECT_NE(message.find("Content-Type: message/rfc822"), std::string::npos) << message;
    EXPECT_NE(message.find(Forwarded), std::string::npos) << "the forwarded message, byte for byte:\n" << message;
    const std::vector<MimeAttachment> parts = mimeAttachments(message);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].fileName, "a.bin");
    // The length is given because the content starts with a NUL, where a plain C string would end.
    EXPECT_EQ(parts[0].content, std::string("\0\1\2\3\4\5", 6));
    const auto shown = mimeBodyLines(message);
    ASSERT_TRUE(shown.has_value());
    // Stops the test here if there are fewer lines, since begin() + 2 below would run past the
    // end.
    ASSERT_GE(shown->size(), 2u);
    EXPECT_EQ(std::vector<std::string>(shown->begin(), shown->begin() + 2),
        (std::vector<std::string> { "Have a look.", "Grüße" }));
}

// ASCII text says so and needs no 8-bit transfer.
TEST(ForwardingEntity, AsciiTextStaysSevenBit)
{
    const std::string message = joined(forwardingEntity({ "Have a look." }, Forwarded));
    EXPECT_NE(message.find("charset=US-ASCII"), std::string::npos) << message;
    // The search covers the forwarded message too, which is ASCII and names no 8bit encoding
    // itself.
    EXPECT_EQ(message.find("8bit"), std::string::npos) << message;
}

} // namespace
