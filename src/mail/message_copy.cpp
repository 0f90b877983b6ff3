/*
 * Appends one message's lines to the caller's string in stored form, stopping before the next
 * separator.
 */
#include "mail/message_copy.h"

#include "mail/folder_format.h"

MessageCopy::MessageCopy(std::string& out)
    : m_out(out)
{
}

bool MessageCopy::feed(std::string_view line, bool last)
{
    if (!m_first && isSeparator(line))
        return false;
    m_first = false;
    appendStoredLine(m_out, line);
    return !last;
}
