// The news window's scoring commands: a rule for the selected article added
// to the score file, and the list scored again with it at once.
#include <ctime>

#include "framework/message_box.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "news/score_keeper.h"
#include "news/score_rule_text.h"
#include "settings/settings.h"
#include "ui/news_window.h"
#include "ui/read_state_autosave.h"
#include "ui/reader_list_box.h"
#include "ui/score_rule_dialog.h"

namespace {

struct ActionWords {
    const char* caption;
    const char* prompt; // for the rules the user edits first
};

// The two thread actions carry an empty prompt because scoreCommand opens no dialog for them. The
// return after the switch gives empty words for a value outside the four cases.
ActionWords wordsFor(ScoreAction action)
{
    switch (action) {
    case ScoreAction::IgnoreThread:
        return { "Ignore Thread", "" };
    case ScoreAction::WatchThread:
        return { "Watch Thread", "" };
    case ScoreAction::KillAuthor:
        return { "Kill Author", "Articles in this group whose From matches:" };
    case ScoreAction::ScoreSubject:
        return { "Score Subject", "Articles in this group whose Subject matches:" };
    }
    return { "", "" };
}

} // namespace

// Gathers what the rule needs from the selected article, drafts the rule, lets the user edit it
// for the author and subject actions, then writes it and rescores. The early returns all come
// before the rescoring, so after a cancel or a failure the list keeps its scores.
void NewsWindow::scoreCommand(ScoreAction action)
{
    const int index = ItemsPane->selIndex();
    GroupEntry* group = m_session->currentGroup();
    // The pane's selection serves directly as an article index: with 5 articles 0 to 4 pass, while
    // -1 or 5 ends the command.
    if (!group || index < 0 || index >= m_session->articles().count())
        return;
    const ActionWords words = wordsFor(action);
    showBusy("Loading article", true);
    ScoreTarget target;
    const bool found = m_session->scoreTarget(index, target);
    hideBusy();
    if (!found)
        return;
    const Settings& s = settings();
    ScoreRuleDraft draft
        = draftScoreRule(action, target, group->name(), ScoreMarks { s.scoreLow, s.scoreKill, s.scoreHigh });
    // Must stay ahead of the dialog, which takes conditions.front(): that is undefined on an empty
    // list.
    if (draft.conditions.empty()) {
        messageBox(&frame(), "The article has no Message-ID to follow its thread by", words.caption,
            MB::Ok | MB::IconExclamation);
        return;
    }
    if (action == ScoreAction::KillAuthor || action == ScoreAction::ScoreSubject) {
        ScoreRuleDialog dialog(&frame(), words.caption, words.prompt, draft.conditions.front().second, draft.score);
        if (dialog.execute() != IDOK)
            return;
    }
    std::string failure;
    const std::string path = scoreFilePath();
    if (!appendScoreRule(path, scoreRuleText(draft, scoreRuleDate(int64_t(std::time(nullptr)))), failure)) {
        reportError(failure);
        return;
    }
    // Rescoring comes after the append has succeeded, and FillItems after the rescoring, so the
    // list is filled with the new scores in place.
    showBusy("Scoring articles", true);
    m_session->rescoreArticles();
    hideBusy();
    m_autosave->saveNow();
    SetViewMode(false);
    FillItems(false);
    focusAfterBusy();
}
