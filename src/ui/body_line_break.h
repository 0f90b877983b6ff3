#pragma once
// The composition body's hard line breaks: a line that reaches 80 characters
// is broken at its last blank within the first 79 (or after the 79th
// character when it has none), and the following lines of its paragraph are
// pulled up behind the broken rest, an empty line ending the paragraph.
// Works on the editor's plain text, whose lines end in one '\n'. A character
// is what the reader sees as one (a grapheme cluster: an emoji, a letter with
// its combining marks), so a break never falls inside one.
#include <QString>
#include <vector>

struct BodyLineEdit {
    enum Kind { InsertLineEnd, RemoveLineEnd };
    Kind kind;
    int position; // in the text as it stood when this edit was made
};

inline constexpr int BodyBreakLength = 80;

// Where `line` (no line end in it) is broken so that its first part holds at
// most `width` characters: after its last blank among the second to the
// width-th character, the blank staying on the first part, else after the
// width-th character. A position in UTF-16 units, always between two
// characters; 0 when the line holds no more than `width` characters.
int lineBreakPosition(QStringView line, int width);

// Breaks every line of `text` that the characters from..to (a change just
// made) touch and that is BodyBreakLength characters or longer, reflowing its
// paragraph. `caret` follows the edits, so it stays behind the character it
// was behind. Returns the edits, in the order made, for replaying them on the
// editor's document.
std::vector<BodyLineEdit> breakLongLines(QString& text, int from, int to, int& caret);
