#pragma once
// What the drafts trial types: words, paragraphs and letters beyond ASCII,
// long enough to outlast the kill window.
#include <string>

inline constexpr const char* DraftTrialTo = "J\xc3\xbcrgen <juergen@test.lan>";
inline constexpr const char* DraftTrialSubject = "Caf\xc3\xa9 at noon";

inline std::string draftTrialText()
{
    const std::string words[] = { "Gr\xc3\xbc\xc3\x9f"
                                  "e",
        "lunch", "tomorrow", "at", "the", "caf\xc3\xa9", "near", "the", "station,", "extraordinarily", "early" };
    std::string text;
    for (int i = 0; text.size() < 6000; ++i) {
        text += words[i % 11];
        text += i % 37 == 36 ? "\n\n" : " ";
    }
    return text;
}
