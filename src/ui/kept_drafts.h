#pragma once
// DRAFTS.LTR in the mail directory: what is typed in every open post or mail
// dialog, rewritten whole through its ".$$$" twin (so a crash leaves the last
// whole copy) a few seconds after it changed and when the program ends, and
// removed once no dialog is open. A start that finds it follows a run that
// died with a dialog open: the text is offered back.
//
// Each draft is a line "Corvane draft: <dialog caption>", its fields as
// "Name: value" lines, a line "Lines: <n>" and then its n body lines; lines
// end in LF.
#include <string>
#include <string_view>
#include <vector>

#include "ui/dead_letter.h"

class ArticleText;
class ComposeDialog;
class NewsSession;
class QWidget;

struct KeptDraft {
    std::string caption; // "Mail Article", "Post Article"
    std::vector<DraftField> fields;
    std::vector<std::string> body;

    bool operator==(const KeptDraft&) const = default;
    // The value of the field `name`; empty when it has none.
    std::string field(std::string_view name) const;
    // The body lines joined by LF, as a dialog's body is set.
    std::string bodyText() const;
};

std::string keptDraftsPath();
std::string keptDraftsText(const std::vector<KeptDraft>& drafts);
// The drafts the text holds; a last draft cut short keeps the lines it has.
std::vector<KeptDraft> parseKeptDrafts(std::string_view text);

// How often an open dialog's text is kept (milliseconds); trials shorten it.
int draftKeepInterval();
void setDraftKeepInterval(int milliseconds);

// The drafts of every open composition dialog but `leaving` into the file,
// when they differ from what it holds; the file is removed when there are
// none. Nothing without a mail directory.
void keepOpenDraftsNow(const ComposeDialog* leaving = nullptr);

// At start: the drafts a run that died left. Each goes to DEAD.LTR first, so
// nothing depends on the answer, the file is removed, and the user is asked
// whether to open them again. The drafts to reopen; none when there were none
// or the user said No.
std::vector<KeptDraft> takeKeptDrafts(QWidget* parent);
// Opens a kept draft in its dialog, modal: a mail in the mail dialog with
// its files attached again (one that is gone is said so), a post
// in the post dialog for `session` (a post without a session stays in
// DEAD.LTR). `article` is what the mail dialog refers to.
void reopenDraft(QWidget* parent, const KeptDraft& draft, NewsSession* session, const ArticleText& article);
