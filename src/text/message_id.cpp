/*
 * Tests a message identifier in three steps: its brackets, the characters between them, then the
 * place of its last "@".
 */
#include "text/message_id.h"

namespace {

bool isBlankOrControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7f;
}

} // namespace

bool isMessageId(std::string_view text)
{
    if (text.size() < 2 || text.front() != '<' || text.back() != '>')
        return false;
    const std::string_view inside = text.substr(1, text.size() - 2);
    for (char c : inside) {
        if (isBlankOrControl(c) || c == '<' || c == '>')
            return false;
    }
    const size_t at = inside.rfind('@');
    // In "<a@>" the "@" is the last inner character, so the right part is empty and the test
    // fails.
    return at != std::string_view::npos && at > 0 && at + 1 < inside.size();
}
