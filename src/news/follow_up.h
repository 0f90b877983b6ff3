#pragma once
// The header values a follow-up takes from the article it follows up: where
// it goes (Followup-To) and what it refers to (References).
#include <string>
#include <string_view>

#include "message/article_text.h"
#include "message/reply_references.h"

enum class FollowUpTo { Groups, Poster };

struct FollowUpTarget {
    FollowUpTo to = FollowUpTo::Groups;
    std::string newsgroups; // for Groups
};

// Where a follow-up goes: the groups Followup-To names (comma-separated
// names with no blank or control character in them), the author by mail
// when it says "poster" (in any case), and otherwise (no Followup-To, or one
// that is no list of group names) the article's Newsgroups.
FollowUpTarget followUpTarget(const ArticleHeaders& headers);
