#pragma once
// The body a reply, follow-up or forwarded copy starts with, built from the
// loaded article's lines within the composition dialogs' 65520-byte buffer.
#include <string>
#include <string_view>

class ArticleText;

// The line a forwarded copy's text starts with.
inline constexpr std::string_view ForwardMarker = "--- Forwarded message follows ---";

enum class QuoteStyle {
    // "In article <id> from writes:" with the writer's name decoded, then
    // each body line after "> " (">" alone before a line quoted already; an
    // empty line stays empty). The header lines are left out, and so is the
    // signature, from the last line that is exactly "-- " on. A line longer
    // than 80 characters is wrapped as the body editor wraps, between whole
    // characters and nothing left out; each piece after the first carries the
    // mark and the line's own quote marks.
    Quoted,
    // "--- Forwarded message follows ---", then every line unchanged, the
    // header lines shown too.
    Forwarded,
};

// Lines ended by CR LF. A long article is cut: a line goes in only while it
// fits the buffer, and at the very end not even its line end does; a line
// that goes in is whole.
std::string quotedBody(const ArticleText& article, QuoteStyle style);
