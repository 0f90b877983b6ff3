#pragma once
// The modeless busy dialog shown around a long operation: a caption, the
// status text in control 200 and, in the abortable form, a Cancel button
// that only reports the wish to stop. The main window is disabled while it
// shows.
#include <functional>
#include <string_view>

#include "framework/dialog.h"
#include "framework/status_display.h"

class MdiFrame;

class BusyDialog : public Dialog, public StatusDisplay {
    Q_OBJECT
public:
    static constexpr int TextId = 200;

    // templateName: "busy_dlg" or "busyabort_dlg". onCancel runs for every
    // Cancel (button, Escape or the window's close button); the dialog stays.
    BusyDialog(
        MdiFrame* owner, std::string_view templateName, std::string_view caption, std::function<void()> onCancel);
    ~BusyDialog() override;

    void setText(std::string_view text);
    void showStatusText(std::string_view text) override { setText(text); }

private:
    MdiFrame* m_owner; // may be null; outlives the dialog
};
