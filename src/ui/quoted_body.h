#pragma once
// The body a reply, follow-up or forwarded copy starts with, built from the
// loaded article's lines within the composition dialogs' 65520-byte buffer.
#include <string>

class ArticleText;

enum class QuoteStyle {
    // "In article <id> from writes:", then each line after ">" (an empty
    // line stays empty). A line longer than 80 characters is wrapped as the
    // body editor wraps, between whole characters and nothing left out; each
    // piece after the first carries ">" and the line's own quote marks.
    Quoted,
    // "--- Forwarded message follows ---", then the lines unchanged.
    Forwarded,
};

// Lines ended by CR LF. A long article is cut: a line goes in only while it
// fits the buffer, and at the very end not even its line end does; a line
// that goes in is whole.
std::string quotedBody(const ArticleText& article, QuoteStyle style);
