#pragma once
// The body a reply, follow-up or forwarded copy starts with, built from the
// loaded article's lines within the composition dialogs' 65520-byte buffer.
#include <string>

class ArticleText;

enum class QuoteStyle {
    // "In article <id> from writes:", then each line after ">" (an empty
    // line stays empty).
    Quoted,
    // "--- Forwarded message follows ---", then the lines unchanged.
    Forwarded,
};

// Lines ended by CR LF. A long article is cut: a line goes in only while it
// fits the buffer, and at the very end not even its line end does.
std::string quotedBody(const ArticleText& article, QuoteStyle style);
