// No window or dialog opens larger than the screen's available area or
// partly off it, and a dialog too large for the screen scrolls, so that
// every control, Ok and Cancel among them, can still be reached by Tab.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <string>

#include "app/frame_fixture.h"
#include "framework/dialog.h"
#include "framework/help_viewer.h"
#include "resources/command_ids.h"

namespace {

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

std::string describe(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+"
        + std::to_string(r.y());
}

TEST_F(FrameFixture, TheMainWindowOpensOnTheScreen)
{
    startUp();
    EXPECT_TRUE(availableArea().contains(frame->frameGeometry()))
        << describe(frame->frameGeometry()) << " on " << describe(availableArea());
}

TEST_F(FrameFixture, APlacementSavedOnALargerScreenIsShrunkOntoThisOne)
{
    Settings& s = settings();
    s.winPosnGiven = true;
    s.winPosn.left = 100;
    s.winPosn.top = 80;
    s.winPosn.right = 2600;
    s.winPosn.bottom = 1900;
    startUp();
    EXPECT_TRUE(availableArea().contains(frame->frameGeometry()))
        << describe(frame->frameGeometry()) << " on " << describe(availableArea());
}

TEST_F(FrameFixture, TheHelpWindowOpensOnTheScreen)
{
    startUp();
    frame->command(Command::HelpIndex);
    HelpViewer* help = HelpViewer::current();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_TRUE(availableArea().contains(help->frameGeometry()))
        << describe(help->frameGeometry()) << " on " << describe(availableArea());
    help->close();
}

// Tabs through the dialog once around; each control that takes the focus
// is in sight when it has it. Gives the push buttons that were reached.
QStringList tabThrough(Dialog& dialog)
{
    QStringList buttons;
    QWidget* first = QApplication::focusWidget();
    for (int step = 0; step < 64; ++step) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            break;
        EXPECT_FALSE(focused->visibleRegion().isEmpty()) << focused->objectName().toStdString();
        const QRect onDialog(focused->mapTo(&dialog, QPoint(0, 0)), focused->size());
        EXPECT_TRUE(dialog.rect().intersects(onDialog)) << focused->objectName().toStdString();
        if (auto* button = qobject_cast<QPushButton*>(focused))
            buttons << button->text();
        QTest::keyClick(focused, Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
    }
    return buttons;
}

struct DialogRow {
    const char* name;
    // A button Tab must reach; none where the body editor takes the Tab as
    // text (a composition dialog), so that only its size is checked.
    const char* button;
};

class DialogOnTheScreen : public testing::TestWithParam<DialogRow> { };

TEST_P(DialogOnTheScreen, FitsAndEveryControlCanBeReached)
{
    const DialogRow row = GetParam();
    Dialog dialog(nullptr, row.name);
    ASSERT_TRUE(dialog.isValid());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_TRUE(availableArea().contains(dialog.frameGeometry()))
        << describe(dialog.frameGeometry()) << " on " << describe(availableArea());
    if (!row.button)
        return;
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    const QStringList buttons = tabThrough(dialog);
    EXPECT_TRUE(buttons.contains(row.button)) << buttons.join(",").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogOnTheScreen,
    testing::Values(DialogRow { "SETUP_DLG", "&Ok" }, DialogRow { "SETUP_DLG", "&Cancel" },
        DialogRow { "NET_LWP", "&Ok" }, DialogRow { "POST_DLG", nullptr }, DialogRow { "MAIL_DLG", nullptr },
        DialogRow { "MOVE_DLG", "&Ok" }),
    [](const testing::TestParamInfo<DialogRow>& info) {
        const std::string name(info.param.name);
        const std::string dialog = name.substr(0, name.find('_'));
        return info.param.button ? dialog + "Reaches" + std::string(info.param.button).substr(1) : dialog;
    });

} // namespace
