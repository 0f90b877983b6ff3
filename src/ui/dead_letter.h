#pragma once
// DEAD.LTR in the mail directory: the text of composition dialogs the
// program had to close without the user (the session or the display ended
// while they were open). Each draft is appended after a line
// "From Corvane <date>", its fields as "Name: value" lines, a blank line,
// then the body, every line ended by LF, as a dead.letter holds it.
#include <string>
#include <utility>
#include <vector>

// A field of the draft: its name ("To", "Newsgroups") and what it held.
using DraftField = std::pair<std::string, std::string>;

std::string deadLetterPath();

// Appends one draft to `path` (created with mode 0600; a symbolic link there
// is refused). False when opening, a write or closing failed, with the
// system's reason in `reason`.
bool appendDraft(const std::string& path, const std::vector<DraftField>& fields,
    const std::vector<std::string>& bodyLines, std::string& reason);

// Every open composition dialog's text into DEAD.LTR, each said on the
// standard error and in the trace, and into the kept drafts that the next
// start offers back; with `closeDialogs` each then ends without asking (not
// when the display is gone: nothing can be drawn).
void keepOpenDrafts(bool closeDialogs);
