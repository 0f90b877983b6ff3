#pragma once
// What the user fills in for an article to post.
#include <string>

// Header values of an article to post; empty ones are left out, except
// Newsgroups and Subject, which are always sent. Each is sent whole, its
// header line folded where it is long.
struct PostHeaders {
    std::string newsgroups;
    std::string subject;
    std::string keywords;
    std::string summary;
    std::string references;
    std::string distribution;
    std::string control;
};
