#pragma once
// The header values a follow-up takes from the article it follows up: where
// it goes (Followup-To) and what it refers to (References).
#include <string>
#include <string_view>

#include "message/article_text.h"

// The longest References a follow-up gets: the limit of the program's files
// and fields, which hold header values of at most 255 characters.
inline constexpr size_t MaxFollowUpReferences = 254;

// The article's References (its whole identifiers: one cut off at the end of
// a kept value, and anything that is no "<...>", is left out) and then its
// Message-ID, one blank between them. When that passes
// MaxFollowUpReferences, identifiers are dropped from the middle, the oldest
// first: the first (the thread's start) and the last (the parent, under which
// the follow-up threads) stay. With no room for both, the parent stays.
std::string followUpReferences(std::string_view references, std::string_view messageId);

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
