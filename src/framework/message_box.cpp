#include "framework/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "framework/text_codec.h"

int messageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style)
{
    QMessageBox box(owner);
    box.setWindowTitle(displayText(caption));
    box.setText(displayText(text));
    box.setTextFormat(Qt::PlainText);
    switch (style & 0xF0) {
    case MB::IconStop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB::IconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case MB::IconExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB::IconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Choice> choices;
    switch (style & 0x0F) {
    case MB::OkCancel:
        choices = { { QMessageBox::Ok, ID::Ok }, { QMessageBox::Cancel, ID::Cancel } };
        break;
    case MB::YesNoCancel:
        choices = { { QMessageBox::Yes, ID::Yes }, { QMessageBox::No, ID::No }, { QMessageBox::Cancel, ID::Cancel } };
        break;
    case MB::YesNo:
        choices = { { QMessageBox::Yes, ID::Yes }, { QMessageBox::No, ID::No } };
        break;
    case MB::RetryCancel:
        choices = { { QMessageBox::Retry, ID::Retry }, { QMessageBox::Cancel, ID::Cancel } };
        break;
    default:
        choices = { { QMessageBox::Ok, ID::Ok } };
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& choice : choices)
        buttons |= choice.button;
    box.setStandardButtons(buttons);
    box.setDefaultButton(choices.front().button);
    // Escape (or closing the box) answers Cancel where there is one, else the only button.
    int result = box.exec();
    for (const Choice& choice : choices) {
        if (result == choice.button)
            return choice.answer;
    }
    return (style & 0x0F) == MB::YesNo ? ID::No : ((style & 0x0F) == MB::Ok ? ID::Ok : ID::Cancel);
}
