#include "framework/message_box.h"

#include <algorithm>

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <vector>

#include "framework/application.h"
#include "framework/caption_room.h"
#include "framework/focus_return.h"
#include "framework/screen_area.h"
#include "framework/text_codec.h"

namespace {

// A box shows centred over the window it belongs to; left to itself the
// window system may put a box without a parent anywhere on the screen.
class CentredMessageBox : public QMessageBox {
public:
    CentredMessageBox(QWidget* parent, QWidget* over)
        : QMessageBox(parent)
        , m_over(over)
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // settles the box's size
        if (!m_over || !m_over->isVisible())
            return;
        QRect area = m_over->frameGeometry();
        QRect mine = frameGeometry();
        mine.moveCenter(area.center());
        if (QScreen* screen = m_over->screen()) {
            // Never off the screen, even when the window partly is.
            QRect room = screen->availableGeometry();
            mine.moveLeft(std::max(room.left(), std::min(mine.left(), room.right() - mine.width() + 1)));
            mine.moveTop(std::max(room.top(), std::min(mine.top(), room.bottom() - mine.height() + 1)));
        }
        move(mine.topLeft());
    }

private:
    QPointer<QWidget> m_over; // may go while the box shows
};

QWidget* mainWindow()
{
    Application* application = Application::current();
    return application ? application->mainWindow() : nullptr;
}

} // namespace

int messageBox(QWidget* owner, std::string_view text, std::string_view caption, unsigned style,
    std::initializer_list<std::string_view> labels)
{
    // Without an owner the box belongs to the window in use: a modal dialog
    // when one shows, else the active window, else the main window. Its
    // parent is one that outlives the box (a busy dialog may go meanwhile).
    FocusReturn focusBack;
    QWidget* over = owner ? owner->window() : QApplication::activeModalWidget();
    if (!over)
        over = QApplication::activeWindow();
    if (!over)
        over = mainWindow();
    CentredMessageBox box(owner ? owner : mainWindow(), over);
    box.setWindowTitle(displayText(caption));
    box.setText(displayText(text));
    box.setTextFormat(Qt::PlainText);
    // The box sizes itself to its text; a caption longer than that would be
    // cut in the title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QRect area = availableAreaFor(over);
        int wanted = widthForCaption(box.windowTitle(), box.font());
        if (!area.isEmpty())
            wanted = std::min(wanted, area.width());
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
            grid->columnCount());
    }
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
    for (size_t at = 0; at < std::min(labels.size(), choices.size()); ++at)
        box.button(choices[at].button)->setText(displayText(labels.begin()[at]));
    const size_t defaultChoice = (style & MB::DefaultButton2) != 0 && choices.size() > 1 ? 1 : 0;
    box.setDefaultButton(choices[defaultChoice].button);
    // Escape (or closing the box) answers Cancel where there is one, else the only button.
    int result = box.exec();
    for (const Choice& choice : choices) {
        if (result == choice.button)
            return choice.answer;
    }
    return (style & 0x0F) == MB::YesNo ? ID::No : ((style & 0x0F) == MB::Ok ? ID::Ok : ID::Cancel);
}
