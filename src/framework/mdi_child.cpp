/*
 * Runs a document window's setupWindow once, just before its first show; hiding and showing it
 * again does not repeat it.
 */
#include "framework/mdi_child.h"

#include "framework/mdi_frame.h"
#include "framework/text_codec.h"

MdiChild::MdiChild(MdiFrame& frame, std::string_view title)
    : m_frame(frame)
    , m_title(title)
{
    setWindowTitle(displayText(title));
}

void MdiChild::showEvent(QShowEvent* event)
{
    if (!m_setUp) {
        m_setUp = true;
        setupWindow();
    }
    QWidget::showEvent(event);
}
