#include "news/follow_up.h"

#include <algorithm>
#include <vector>

#include "text/control_characters.h"
#include "text/textutil.h"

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
    size_t length = ids.empty() ? 0 : ids.size() - 1;
    for (std::string_view id : ids)
        length += id.size();
    return length;
}

bool isGroupName(std::string_view name)
{
    return !name.empty()
        && std::none_of(name.begin(), name.end(), [](char c) { return c == ' ' || isControlCharacter(c); });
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
    if (ids.size() == 2 && joinedLength(ids) > MaxFollowUpReferences)
        ids.erase(ids.begin());
    return joined(ids);
}

FollowUpTarget followUpTarget(const ArticleHeaders& headers)
{
    FollowUpTarget target { FollowUpTo::Groups, headers.newsgroups };
    const std::string followUpTo = trimBlanks(headers.followupTo);
    if (followUpTo.empty())
        return target;
    if (lowerCase(followUpTo) == "poster") {
        target.to = FollowUpTo::Poster;
        target.newsgroups.clear();
        return target;
    }
    std::string groups;
    std::string_view rest = followUpTo;
    while (true) {
        const size_t comma = rest.find(',');
        const std::string name = trimBlanks(rest.substr(0, comma));
        if (!isGroupName(name))
            return target;
        groups += (groups.empty() ? "" : ",") + name;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    target.newsgroups = groups;
    return target;
}
