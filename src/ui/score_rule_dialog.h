#pragma once
// The small dialog of Kill author and Score subject: the rule's pattern,
// pre-filled to match the selected article's value exactly, and its score.
// Ok only once the pattern reads and the score is a whole number.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/dialog.h"

class ScoreRuleDialog : public Dialog {
    Q_OBJECT
public:
    static constexpr int PatternId = 101;
    static constexpr int ScoreId = 103;

    // pattern and score are the proposals and, after Ok, what the user gave.
    ScoreRuleDialog(
        QWidget* parent, std::string_view caption, std::string_view prompt, std::string& pattern, int32_t& score);

protected:
    void setupWindow() override;
    bool canClose() override;

private:
    std::string& m_pattern; // the caller's, outlive the dialog
    int32_t& m_score;
};
