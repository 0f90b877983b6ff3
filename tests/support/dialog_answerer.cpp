/*
 * Watches the whole application for dialogs being shown, logs each caption and schedules the
 * matching answer, or a reject for a modal dialog without one. The QApplication must exist before
 * an answerer is made, and answers must be registered before their dialog shows.
 */
#include "support/dialog_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "framework/dialog.h"

DialogAnswerer::DialogAnswerer(std::vector<std::string>& log)
    : m_log(log)
{
    qApp->installEventFilter(this);
}

DialogAnswerer::~DialogAnswerer()
{
    qApp->removeEventFilter(this);
}

DialogAnswerer::Answer DialogAnswerer::clickButton(int dialogButtonId)
{
    return [dialogButtonId](QWidget* window) {
        if (auto* dialog = dynamic_cast<Dialog*>(window)) {
            if (auto* button = qobject_cast<QAbstractButton*>(dialog->control(dialogButtonId)))
                button->click();
        }
    };
}

DialogAnswerer::Answer DialogAnswerer::pressMessageBoxButton(const QString& text)
{
    return [text](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons()) {
            // The mnemonic mark is dropped before comparing, so "&Yes" matches "Yes".
            if (button->text().remove('&') == text) {
                button->click();
                // The click may close the box, so its buttons are not touched again.
                return;
            }
        }
    };
}

bool DialogAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* window = qobject_cast<QDialog*>(watched);
        if (window && window->isWindow()) {
            std::string caption = window->windowTitle().toStdString();
            m_log.push_back("dialog:" + caption);
            if (auto* box = qobject_cast<QMessageBox*>(window))
                m_messages.emplace_back(caption, box->text().toStdString());
            QPointer<QDialog> target(window);
            auto found = m_answers.find(caption);
            if (found != m_answers.end()) {
                Answer answer = found->second;
                // Show arrives before exec() enters its event loop, so the answer waits for that
                // loop to run the timer. The window may be gone by then, which the QPointer tells.
                QTimer::singleShot(0, this, [target, answer] {
                    if (target)
                        answer(target);
                });
            } else if (window->isModal()) {
                // Left open, a modal dialog would keep exec() from returning and hang the test;
                // other dialogs stay up.
                m_log.push_back("unexpected:" + caption);
                QTimer::singleShot(0, this, [target] {
                    if (target)
                        target->reject();
                });
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
