/*
 * Builds a two-field dialog from a template made in code and checks the input when it is
 * confirmed. The caller's pattern and score are held by reference: setupWindow reads them into the
 * fields, and canClose writes them back only after both checks pass.
 */
#include "ui/score_rule_dialog.h"

#include <charconv>

#include "framework/edit.h"
#include "framework/message_box.h"
#include "news/score_file.h"
#include "news/score_pattern.h"

namespace {

constexpr int PromptId = 100;
constexpr int ScoreLabelId = 102;
// A score is a 32-bit number: sign and ten digits.
constexpr int ScoreTextLimit = 11;

DialogTemplate scoreRuleTemplate(std::string_view caption, std::string_view prompt)
{
    DialogTemplate t;
    t.name = "SCORE_RULE_DLG";
    t.caption = std::string(caption);
    t.width = 240;
    t.height = 84;
    t.controls = {
        { ControlKind::Static, PromptId, std::string(prompt), 6, 6, 228, 10 },
        { ControlKind::Edit, ScoreRuleDialog::PatternId, "", 6, 18, 228, 12, ControlStyle::None, int(ScoreLineLimit) },
        { ControlKind::Static, ScoreLabelId, "&Score:", 6, 38, 30, 10 },
        { ControlKind::Edit, ScoreRuleDialog::ScoreId, "", 40, 36, 50, 12, ControlStyle::None, ScoreTextLimit },
        { ControlKind::DefaultPushButton, IDOK, "&Ok", 78, 62, 36, 14 },
        { ControlKind::PushButton, IDCANCEL, "&Cancel", 126, 62, 36, 14 },
    };
    return t;
}

} // namespace

ScoreRuleDialog::ScoreRuleDialog(
    QWidget* parent, std::string_view caption, std::string_view prompt, std::string& pattern, int32_t& score)
    : Dialog(parent, scoreRuleTemplate(caption, prompt))
    , m_pattern(pattern)
    , m_score(score)
{
}

void ScoreRuleDialog::setupWindow()
{
    edit(PatternId)->setText(m_pattern);
    edit(ScoreId)->setText(std::to_string(m_score));
    edit(PatternId)->setFocus();
}

bool ScoreRuleDialog::canClose()
{
    const std::string pattern = edit(PatternId)->text();
    const std::string scoreText = edit(ScoreId)->text();
    std::string error;
    // An empty pattern is never compiled, so error stays empty and the message falls back to its
    // own wording.
    if (pattern.empty() || !ScorePattern::compile(pattern, CaseRule::Ignore, error).valid()) {
        messageBox(this, "The pattern cannot be read: " + (error.empty() ? std::string("it is empty") : error),
            "Score Rule", MB::Ok | MB::IconExclamation);
        return false;
    }
    int32_t score = 0;
    const char* end = scoreText.data() + scoreText.size();
    auto [at, ec] = std::from_chars(scoreText.data(), end, score);
    // The whole text must be consumed: "12x" stops before the x and is refused. So are "+5" and "
    // 5", since from_chars takes neither a plus sign nor leading blanks, and 3000000000, which
    // does not fit 32 bits.
    if (scoreText.empty() || ec != std::errc() || at != end) {
        messageBox(this, "The score must be a whole number", "Score Rule", MB::Ok | MB::IconExclamation);
        return false;
    }
    // Both values are stored together at the end, so a refused entry leaves the caller's variables
    // untouched.
    m_pattern = pattern;
    m_score = score;
    return true;
}
