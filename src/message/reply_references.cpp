/*
 * Builds the threading headers of an answer from its parent's headers. The References text is
 * split into views of single identifiers, the parent's Message-ID is added, and the list is
 * shortened until its joined length fits. The views point into the caller's text, which must
 * outlive them until joined copies them.
 */
#include "message/reply_references.h"

#include "text/control_characters.h"
#include "text/message_id.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The whole "<...>" identifiers among the blank-separated words.
std::vector<std::string_view> identifiers(std::string_view text)
{
    std::vector<std::string_view> found;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        size_t end = at;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        const std::string_view word = text.substr(at, end - at);
        // The size test comes first because trailing blanks yield an empty word, on which front()
        // is not allowed. It also drops "<>".
        if (word.size() > 2 && word.front() == '<' && word.back() == '>')
            found.push_back(word);
        at = end;
    }
    return found;
}

std::string joined(const std::vector<std::string_view>& ids)
{
    std::string text;
    for (std::string_view id : ids) {
        if (!text.empty())
            text += ' ';
        text += id;
    }
    return text;
}

size_t joinedLength(const std::vector<std::string_view>& ids)
{
    // Counts one blank between neighbours: three identifiers of 100 characters make 302.
    size_t length = ids.empty() ? 0 : ids.size() - 1;
    for (std::string_view id : ids)
        length += id.size();
    return length;
}

} // namespace

std::string followUpReferences(std::string_view references, std::string_view messageId)
{
    std::vector<std::string_view> ids = identifiers(references);
    if (!messageId.empty())
        ids.push_back(messageId);
    // Second place onwards: the oldest of the middle goes first.
    while (ids.size() > 2 && joinedLength(ids) > MaxFollowUpReferences)
        ids.erase(ids.begin() + 1);
    // Two identifiers of 130 make 261, over 254, so only the last stays. A single identifier is
    // kept whatever its length.
    if (ids.size() == 2 && joinedLength(ids) > MaxFollowUpReferences)
        ids.erase(ids.begin());
    return joined(ids);
}

std::vector<std::string> replyThreadHeaders(const ArticleHeaders& parent)
{
    std::vector<std::string> lines;
    const std::string_view messageId = isMessageId(parent.messageId) ? parent.messageId : std::string_view();
    if (!messageId.empty())
        lines.push_back("In-Reply-To: " + std::string(messageId));
    // A control character breaks the identifier it stands in, which is then
    // left out; the rest still thread the reply.
    const std::string references = followUpReferences(blankControlCharacters(parent.references), messageId);
    // References can be written without In-Reply-To, when the parent's Message-ID was rejected but
    // older identifiers remain.
    if (!references.empty())
        lines.push_back("References: " + references);
    return lines;
}
