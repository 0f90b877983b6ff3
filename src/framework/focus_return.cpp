#include "framework/focus_return.h"

#include <QApplication>

FocusReturn::FocusReturn()
    : m_window(QApplication::activeWindow())
    , m_control(QApplication::focusWidget())
{
    // A window can be active with its focus widget not yet focused.
    if (!m_control && m_window)
        m_control = m_window->focusWidget();
    if (m_control && !m_window)
        m_window = m_control->window();
}

FocusReturn::~FocusReturn()
{
    if (!m_window || !m_window->isVisible())
        return;
    // A window blocked by another modal window stays as it is: that one
    // keeps the keys.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_window)
        return;
    m_window->activateWindow();
    if (m_control && m_control->window() == m_window && m_control->isVisible() && m_control->isEnabled())
        m_control->setFocus(Qt::ActiveWindowFocusReason);
}
