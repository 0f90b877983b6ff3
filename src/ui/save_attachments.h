#pragma once
// Save attachments: every part of the loaded article or message that its
// display lists as a part line, each through its own file-name dialog with
// the part's own name proposed (stripped of any directory). Both reader
// windows use it; the parts come from the text's mimeSource.
#include <string>

class ArticleText;
class QWidget;

// The directory of the last attachment saved, ending in '/'; empty at start.
// The next dialog opens there.
std::string& lastAttachmentDirectory();

// A dialog that is cancelled skips its part; the next part's dialog follows.
// A text with no such part says so in a message box ("No attachments to
// save"); a part that cannot be written is reported ("Error saving to file")
// and the rest are still offered.
void saveAttachments(QWidget* parent, const ArticleText& article);
