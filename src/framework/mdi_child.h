#pragma once
// A document window inside the MDI frame, with its own handler table.
#include <QWidget>
#include <string>
#include <string_view>

#include "framework/message_table.h"
#include "framework/status_display.h"

class MdiFrame;

class MdiChild : public QWidget, public MessageTable, public StatusDisplay {
    Q_OBJECT
public:
    // The child is not shown until the frame takes it (MdiFrame::addChild).
    MdiChild(MdiFrame& frame, std::string_view title);

    MdiFrame& frame() const { return m_frame; }
    std::string title() const { return m_title; }
    // Asked when the user closes the child's window; false keeps it open.
    virtual bool canClose() { return true; }
    // A child without a status line lets the text pass.
    void showStatusText(std::string_view) override { }

protected:
    // Called once, when the window is first shown and its children exist.
    virtual void setupWindow() { }
    void showEvent(QShowEvent* event) override;

private:
    MdiFrame& m_frame; // the frame outlives its children
    std::string m_title;
    bool m_setUp = false;
};
