/*
 * Starts from the article's own Newsgroups as the answer and replaces it only once the whole
 * Followup-To value has proved usable.
 */
#include "news/follow_up.h"

#include <algorithm>

#include "text/control_characters.h"
#include "text/textutil.h"

namespace {

bool isGroupName(std::string_view name)
{
    return !name.empty()
        && std::none_of(name.begin(), name.end(), [](char c) { return c == ' ' || isControlCharacter(c); });
}

} // namespace

FollowUpTarget followUpTarget(const ArticleHeaders& headers)
{
    FollowUpTarget target { FollowUpTo::Groups, headers.newsgroups };
    const std::string followUpTo = trimBlanks(headers.followupTo);
    if (followUpTo.empty())
        return target;
    // Only the whole value counts: "poster,misc.test" goes on as a list of two groups.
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
        // One bad name rejects the list: "a,,b" or "a," yields an empty name, and target still
        // holds Newsgroups because names gather in `groups` first.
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
