#pragma once
// Gives the keyboard focus back after a modal window: made before the window
// runs, it notes the active window and the control that has the focus; when
// it goes, that window is activated again and the control focused. The
// window system does not always do it, and without it keys go nowhere until
// the user clicks.
#include <QPointer>
#include <QWidget>

class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    // Either may be destroyed while the modal window runs.
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_control;
};
