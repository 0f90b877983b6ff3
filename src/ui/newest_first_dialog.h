#pragma once
// The question a scan asks of a group with many unread articles
// (news/scan_question.h), as a small dialog: how many of the newest to list,
// and whether the older ones become read. Ok (Return) takes the answer,
// Cancel (Escape) lists nothing.
#include <optional>
#include <string>

#include "framework/dialog.h"
#include "news/scan_question.h"

class NewestFirstDialog : public Dialog {
    Q_OBJECT
public:
    static constexpr int PromptId = 100;
    static constexpr int NewestId = 101;
    static constexpr int MarkOlderReadId = 102;

    NewestFirstDialog(QWidget* parent, const ScanQuestion& question);
    // After Ok: what the user chose.
    ScanChoice choice() const { return m_choice; }

protected:
    void setupWindow() override;
    // A count that is not a whole number from 1 up is refused with a message,
    // and the dialog stays.
    bool canClose() override;

private:
    ScanQuestion m_question;
    ScanChoice m_choice;
};

// The hook the news window installs: the dialog, parented by no window, as
// the main window is disabled while the scan's busy dialog shows.
std::optional<ScanChoice> askNewestFirstQuestion(const ScanQuestion& question);

inline constexpr const char* NewestFirstCaption = "Large group";
inline constexpr const char* NewestFirstCountCaption = "Number of articles";
inline constexpr const char* NewestFirstCountRefused
    = "Type how many of the newest articles to list: a number from 1 up.";
std::string newestFirstPrompt(const ScanQuestion& question);
