/*
 * Drives a main frame through its life: start-up order, the setup dialogs, saved placement,
 * saving, busy dialogs, menus, help, focus and closing. Answers for modal windows are registered
 * before the command that opens them, because such a command returns only when the window has
 * closed. The outcome is then read from the log, the collected messages and the settings. The
 * start-up itself adds to the log and the messages, so a test either clears them before the step
 * it examines or counts those entries in.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/stat.h>

#include "app/frame_fixture.h"
#include "framework/busy_dialog.h"
#include "framework/button.h"
#include "framework/edit.h"
#include "framework/help_viewer.h"
#include "framework/message_box.h"
#include "framework/static_text.h"
#include "net/user_feedback.h"
#include "resources/command_ids.h"
#include "resources/control_ids.h"
#include "settings/settings_file.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"
#include "ui/article_viewer.h"
#include "ui/choose_viewer_font.h"
#include "ui/clear_login_question.h"
#include "ui/compose_dialog.h"

namespace {

// The help window's push button with this text (mnemonics left out).
QAbstractButton* helpButton(HelpViewer& help, const QString& text)
{
    // text() returns a copy, so remove() leaves the button's own mnemonic in place.
    for (QAbstractButton* button : help.findChildren<QAbstractButton*>()) {
        if (button->text().remove('&') == text)
            return button;
    }
    return nullptr;
}

// A hidden busy dialog does not count. Look the dialog up again after each showBusy() rather than
// keep the pointer past hideBusy().
BusyDialog* visibleBusyDialog()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* busy = dynamic_cast<BusyDialog*>(top); busy && busy->isVisible())
            return busy;
    }
    return nullptr;
}

const std::string AboutText = "Corvane for Linux 1.0 Rev A";

// One row of the start-up table: the state a start begins with and the complete log it must leave.
// The last two members have defaults, so a row for a successful start without a link can omit
// them.
struct StartUpCase {
    const char* name;
    bool firstRun;
    bool protect;
    std::vector<std::string> expected;
    const char* link = nullptr; // a command-line link, opened after the connection
    bool connects = true;
};

class StartUpOrder : public FrameFixture, public testing::WithParamInterface<StartUpCase> { };

TEST_P(StartUpOrder, DialogsAndConnectionComeInOrder)
{
    const StartUpCase& c = GetParam();
    Settings& s = settings();
    // Without a read-state path the start counts as a first run. newsIniSavePath stays set, and
    // the file written after Setup goes there.
    if (c.firstRun)
        s.newsIniPath.clear();
    s.protect = c.protect;
    if (c.link)
        s.startLink = parseStartLink(c.link);
    // Made here and not left to startUp(), because the news window must exist before its answer to
    // OpenNews can be changed.
    makeFrame();
    news->connects = c.connects;
    // Registered for every row. Should Setup appear in a later run, its entry in the log would
    // fail the comparison.
    answerer.answer("Corvane Setup", [](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        dialog->edit(SetupControl::NntpHost)->setText("news.test.lan");
        DialogAnswerer::clickButton(IDOK)(window);
    });
    startUp();
    // The temporary directory is part of the logged path, so it is cut off to match the fixed text
    // of the table.
    for (std::string& entry : log) {
        if (entry == "saveReadState(" + dir.file("NEWS.INI") + ")")
            entry = "saveReadState(NEWS.INI)";
    }
    EXPECT_EQ(log, c.expected);
    // The About box is the only message box of a start-up.
    EXPECT_EQ(answerer.messages(), (std::vector<DialogAnswerer::Message> { { "Corvane", AboutText } }));
    // The news window is shown maximized.
    ASSERT_NE(frame->clientArea()->subWindowList().size(), 0);
    EXPECT_TRUE(frame->clientArea()->subWindowList().first()->isMaximized());
    if (c.firstRun) {
        // OK in Setup changes the settings in memory and also writes the settings file.
        EXPECT_EQ(s.nntpHost, "news.test.lan");
        EXPECT_NE(dir.read("NEWS.PRM").find("news.test.lan"), std::string::npos);
    }
}

// The read-state file is written after Setup, so a start after a crash is no
// first run again.
const std::vector<std::string> FirstRunOrder = { "dialog:Corvane", "dialog:Corvane Setup", "saveReadState(NEWS.INI)",
    "startNetwork", "dialog:Connecting", "OpenNews(disabled,busy:Connecting)", "Subscribe", "focusGroupList" };

// Each list is the whole log, so an extra or missing entry fails as surely as a wrong order. The
// row names become part of the test names: they must differ and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Frame, StartUpOrder,
    testing::Values(StartUpCase { "FirstRun", true, false, FirstRunOrder },
        // Protect keeps the commands away, not the first-run set-up.
        StartUpCase { "FirstRunProtected", true, true, FirstRunOrder },
        StartUpCase { "LaterRun", false, false,
            { "dialog:Corvane", "startNetwork", "dialog:Connecting", "OpenNews(disabled,busy:Connecting)",
                "focusGroupList" } },
        // A link is acted on last, with the frame usable again.
        StartUpCase { "LaterRunWithGroupLink", false, false,
            { "dialog:Corvane", "startNetwork", "dialog:Connecting", "OpenNews(disabled,busy:Connecting)",
                "focusGroupList", "openLink(group:misc.test,enabled)" },
            "news:misc.test" },
        StartUpCase { "FirstRunWithMailLink", true, false,
            { "dialog:Corvane", "dialog:Corvane Setup", "saveReadState(NEWS.INI)", "startNetwork", "dialog:Connecting",
                "OpenNews(disabled,busy:Connecting)", "Subscribe", "focusGroupList",
                "openLink(mail:someone@test.lan,enabled)" },
            "mailto:someone@test.lan" },
        // A failed first connection is reported by the news window; no empty
        // Subscribe dialog follows it.
        StartUpCase { "FirstRunNotConnected", true, false,
            { "dialog:Corvane", "dialog:Corvane Setup", "saveReadState(NEWS.INI)", "startNetwork", "dialog:Connecting",
                "OpenNews(disabled,busy:Connecting)", "focusGroupList" },
            nullptr, false }),
    [](const testing::TestParamInfo<StartUpCase>& info) { return std::string(info.param.name); });

TEST_F(FrameFixture, ProtectMakesTheSetupCommandsDoNothing)
{
    startUp();
    answerer.answer("Corvane Setup", DialogAnswerer::clickButton(IDCANCEL));
    answerer.answer("Network Configuration", DialogAnswerer::clickButton(IDCANCEL));
    // Both values are tried on one running frame, as the setting is looked at when the command
    // runs, not when the frame is made.
    for (bool protect : { false, true }) {
        settings().protect = protect;
        log.clear();
        frame->command(Command::Setup);
        frame->command(Command::NetworkSetup);
        std::vector<std::string> expected;
        if (!protect)
            expected = { "dialog:Corvane Setup", "dialog:Network Configuration" };
        EXPECT_EQ(log, expected) << "protect " << protect;
    }
}

TEST_F(FrameFixture, LockedKeysAreShownReadOnlyAndNotTakenBack)
{
    Settings& s = settings();
    s.nntpHost = "locked.test.lan";
    s.smtpHost = "old.test.lan";
    s.popPassword = "kept";
    s.net.domain = "test.lan";
    // The first two keys belong to fields of the Setup dialog, the third to one of Network
    // Configuration.
    s.lockedKeys = { "nntp-host", "pop-password", "domain" };
    startUp();

    std::map<int, bool> readOnly;
    bool passwordsMasked = false;
    answerer.answer("Corvane Setup", [&](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        for (int id : { SetupControl::NntpHost, SetupControl::SmtpHost, SetupControl::PopPassword,
                 SetupControl::NntpUsername, SetupControl::NntpPassword })
            readOnly[id] = dialog->edit(id)->isReadOnly();
        passwordsMasked = dialog->edit(SetupControl::PopPassword)->isPassword()
            && dialog->edit(SetupControl::NntpPassword)->isPassword();
        EXPECT_EQ(dialog->edit(SetupControl::NntpHost)->text(), "locked.test.lan");
        // A program can set the text of a read-only field, so this gets past the field itself. The
        // old host must still survive OK, which means that locked keys are also skipped when the
        // fields are copied back.
        dialog->edit(SetupControl::NntpHost)->setText("changed.test.lan");
        dialog->edit(SetupControl::SmtpHost)->setText("mail.test.lan");
        dialog->edit(SetupControl::PopPassword)->setText("typed");
        dialog->edit(SetupControl::NntpUsername)->setText("reader");
        DialogAnswerer::clickButton(IDOK)(window);
    });
    // Returns after the dialog has closed, so what the answer collected by reference is complete
    // here.
    frame->command(Command::Setup);
    EXPECT_EQ(readOnly,
        (std::map<int, bool> { { SetupControl::NntpHost, true }, { SetupControl::SmtpHost, false },
            { SetupControl::PopPassword, true }, { SetupControl::NntpUsername, false },
            { SetupControl::NntpPassword, false } }));
    EXPECT_TRUE(passwordsMasked);
    EXPECT_EQ(s.nntpHost, "locked.test.lan");
    EXPECT_EQ(s.smtpHost, "mail.test.lan");
    EXPECT_EQ(s.popPassword, "kept");
    EXPECT_EQ(s.nntpUsername, "reader");

    answerer.answer("Network Configuration", [&](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        // Entries from the Setup dialog would make the comparison below fail.
        readOnly.clear();
        for (int id : { NetworkControl::OwnAddress, NetworkControl::SubnetMask, NetworkControl::NameServer,
                 NetworkControl::TimeServer, NetworkControl::Domain })
            readOnly[id] = dialog->edit(id)->isReadOnly();
        dialog->edit(NetworkControl::NameServer)->setText("10.1.2.3");
        dialog->edit(NetworkControl::TimeServer)->setText("time.test.lan"); // not a dotted quad: none
        dialog->edit(NetworkControl::Domain)->setText("other.lan");
        DialogAnswerer::clickButton(IDOK)(window);
    });
    // Set beforehand, so that the text which is no address is seen to clear a time server rather
    // than to find none.
    s.net.setTimeServer(1, parseAddress("127.0.0.1"));
    frame->command(Command::NetworkSetup);
    // The own address and the subnet mask are read-only although no locked key names them; the
    // domain is read-only through its lock.
    EXPECT_EQ(readOnly,
        (std::map<int, bool> { { NetworkControl::OwnAddress, true }, { NetworkControl::SubnetMask, true },
            { NetworkControl::NameServer, false }, { NetworkControl::TimeServer, false },
            { NetworkControl::Domain, true } }));
    EXPECT_EQ(s.net.nameServers[0], parseAddress("10.1.2.3"));
    // The name server in use changes along with the first of the list, so the new address counts
    // at once.
    EXPECT_EQ(s.net.currentNameServer, parseAddress("10.1.2.3"));
    EXPECT_EQ(s.net.timeServers[0], 0u);
    EXPECT_EQ(s.net.domain, "test.lan");
}

TEST_F(FrameFixture, SetupStoresTextsAsTypedCutToTheirLimits)
{
    startUp();
    // Starts at 0, so the 1 found afterwards can only come from the check box.
    settings().popReadonly = 0;
    answerer.answer("Corvane Setup", [](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        dialog->edit(SetupControl::NntpHost)->setText(std::string(100, 'n'));
        dialog->edit(SetupControl::FullName)->setText("  Ann  Example ");
        dialog->checkBox(SetupControl::PopReadOnly)->setChecked(true);
        DialogAnswerer::clickButton(IDOK)(window);
    });
    frame->command(Command::Setup);
    // Of the 100 characters typed the first 79 are kept. The spaces around and inside the full
    // name stay.
    EXPECT_EQ(settings().nntpHost, std::string(79, 'n'));
    EXPECT_EQ(settings().fullname, "  Ann  Example ");
    EXPECT_EQ(settings().popReadonly, 1);

    // Cancel must drop the typed host, so the 79 characters of the first round are still there
    // afterwards.
    answerer.answer("Corvane Setup", [](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        dialog->edit(SetupControl::NntpHost)->setText("other.test.lan");
        DialogAnswerer::clickButton(IDCANCEL)(window);
    });
    frame->command(Command::Setup);
    EXPECT_EQ(settings().nntpHost, std::string(79, 'n'));
}

TEST_F(FrameFixture, ViewCheckMarksFollowTheOptions)
{
    struct Row {
        const char* options;
        bool fullHeaders, wordWrap;
    };
    // The options are bits: 1 is full headers and 4 is word wrap, so 5 turns on both and 0
    // neither.
    for (Row row :
        { Row { "1", true, false }, Row { "4", false, true }, Row { "5", true, true }, Row { "0", false, false } }) {
        // Run again for each row, so that no option of the row before is left when the options
        // line is applied.
        SetUp();
        settings().rot13 = true; // rot13 is never stored: the loaded options decide
        applySettingLine(settings(), std::string("options=") + row.options);
        settings().rot13 = false;
        makeFrame();
        startUp();
        EXPECT_EQ(frame->isMenuItemChecked(Command::FullHeaders), row.fullHeaders) << row.options;
        EXPECT_EQ(frame->isMenuItemChecked(Command::WordWrap), row.wordWrap) << row.options;
        EXPECT_FALSE(frame->isMenuItemChecked(Command::Rot13)) << row.options;
        frame.reset();
        // startUp() waits for "dialog:Connecting" in the log; an entry left from this row would
        // end the next wait before the connection had run.
        log.clear();
    }
}

// A settings file whose placement has no area (written by the first run's
// Setup save, before the window had a place) starts the window at the
// default size and shown, not as an invisible 0 x 0 window.
TEST_F(FrameFixture, SavedPlacementWithoutAreaStartsAtTheDefaultSize)
{
    // The third number is the show command, the last four are left, top, right and bottom. The
    // first rectangle is all zeros, the second is 40 - 40 = 0 wide and the third 20 - 30 = -10
    // high.
    const WindowPlacement empty[] = {
        { 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { 22, 0, 1, -1, -1, -1, -1, 40, 30, 40, 510 },
        { 22, 0, 3, -1, -1, -1, -1, 40, 30, 680, 20 },
    };
    for (const WindowPlacement& placement : empty) {
        Settings& s = settings();
        s.winPosnGiven = true;
        s.winPosn = placement;
        makeFrame();
        // Also for the rows that ask for 0 and 3: a placement without area loses its show command
        // along with its rectangle.
        EXPECT_EQ(frame->initialShowCommand(), 1) << placement.right;
        // The default size, where the screen has that room.
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
        // boundedTo() takes the smaller value in each direction: in a room of 800 x 800 the
        // expected size is 800 x 640.
        EXPECT_EQ(frame->size(), QSize(900, 640).boundedTo(room)) << placement.right;
        startUp();
        EXPECT_TRUE(frame->isVisible()) << placement.right;
        frame.reset();
        log.clear();
    }
}

TEST_F(FrameFixture, SavedMaximizedPlacementStartsMaximizedAndRestoresToTheNormalRectangle)
{
    Settings& s = settings();
    s.winPosnGiven = true;
    // From 40,30 to 680,510, which is 680 - 40 = 640 wide and 510 - 30 = 480 high.
    s.winPosn = { 22, 0, 3, -1, -1, -1, -1, 40, 30, 680, 510 };
    makeFrame();
    EXPECT_EQ(frame->initialShowCommand(), 3);
    // initialShowCommand() only tells how the frame wants to be shown; the caller has to show it
    // that way.
    startUp(true);
    EXPECT_TRUE(frame->isMaximized());
    // The saved rectangle must be kept as the normal one while the window fills the screen, or
    // there would be nothing to restore to.
    EXPECT_EQ(frame->normalGeometry(), QRect(40, 30, 640, 480));

    frame->command(Command::SaveSettings);
    EXPECT_EQ(s.winPosn.showCommand, 3);
    // A second settings object, so that the values below come from the file and not from memory.
    // The file must hold the normal rectangle, not the maximized one.
    Settings reloaded;
    resetSettings(reloaded);
    ASSERT_TRUE(loadSettingsFile(reloaded, s.newsPrmPath, false));
    EXPECT_EQ(reloaded.winPosn.showCommand, 3);
    EXPECT_EQ(reloaded.winPosn.left, 40);
    EXPECT_EQ(reloaded.winPosn.top, 30);
    EXPECT_EQ(reloaded.winPosn.right, 680);
    EXPECT_EQ(reloaded.winPosn.bottom, 510);

    frame->showNormal();
    // The window may get its new geometry only after some events have run, so the test waits for
    // it.
    EXPECT_TRUE(runUntil([&] { return frame->geometry() == QRect(40, 30, 640, 480); }));
    EXPECT_FALSE(frame->isMaximized());
}

TEST_F(FrameFixture, CanCloseAskedTwiceDisconnectsAndSavesOnce)
{
    startUp();
    news->modified = true;
    log.clear();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(frame->closed());
    // The connection is closed first, under its own busy dialog, and the read state is written
    // after that.
    EXPECT_EQ(log,
        (std::vector<std::string> { "dialog:Disconnecting", "CloseNews(disabled,busy:Disconnecting)",
            "saveReadState(" + dir.file("NEWS.INI") + ")" }));
    ASSERT_FALSE(dir.read("NEWS.PRM").empty());

    // With the file removed and the flag set again, a second save would show in either place. Once
    // closed, canClose() must answer yes and do nothing more.
    ASSERT_EQ(std::remove(dir.file("NEWS.PRM").c_str()), 0);
    news->modified = true;
    log.clear();
    EXPECT_TRUE(frame->canClose());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(dir.read("NEWS.PRM").empty());
}

// The frame asks the clear-login question while it lives; without it the
// core's default answer, no, holds again.
TEST_F(FrameFixture, TheFrameAsksWhetherAPasswordMayGoInClear)
{
    startUp();
    answerer.answer(ClearLoginCaption, DialogAnswerer::pressMessageBoxButton("Send in clear"));
    const ClearLoginQuestion question { .service = "POP", .host = "mail.example.org" };
    EXPECT_EQ(askClearLogin(question), ClearLoginAnswer::SendInClear);
    EXPECT_TRUE(contains("dialog:" + std::string(ClearLoginCaption)));
    frame.reset();
    log.clear();
    EXPECT_EQ(askClearLogin(question), ClearLoginAnswer::Refuse);
    EXPECT_TRUE(log.empty());
}

TEST_F(FrameFixture, ExitCommandRunsTheExitSequence)
{
    startUp();
    frame->command(Command::Exit);
    // Exit closes the frame without destroying it, so its state can still be asked.
    EXPECT_TRUE(frame->closed());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(contains("CloseNews(disabled,busy:Disconnecting)"));
}

TEST_F(FrameFixture, FailedSaveIsReported)
{
    startUp();
    // The directory does not exist, so the file cannot be created.
    settings().newsPrmPath = dir.file("missing/NEWS.PRM");
    answerer.answer("Corvane", DialogAnswerer::pressMessageBoxButton("OK"));
    log.clear();
    // Messages are kept apart from the log, and the About box of the start-up is still among them.
    answerer.clearMessages();
    frame->command(Command::SaveSettings);
    EXPECT_EQ(log, std::vector<std::string> { "dialog:Corvane" });
    EXPECT_EQ(answerer.messages(), (std::vector<DialogAnswerer::Message> { { "Corvane", "Unable to save setup" } }));
}

TEST_F(FrameFixture, NetwareSaveWritesOnlyTheUserKeys)
{
    Settings& s = settings();
    // The user's own file, away from the shared one in the program directory.
    ASSERT_EQ(mkdir(dir.file("user").c_str(), 0700), 0);
    s.maildir = dir.file("user/");
    s.newsPrmPath = dir.file("user/NEWS.PRM");
    // In this mode a save leaves out what the user does not own: the POP user name and the window
    // placement are written, the news host is not, although it is set just below.
    s.netwareMode = true;
    s.nntpHost = "news.test.lan";
    s.popUsername = "reader";
    startUp();
    frame->command(Command::SaveSettings);
    std::string file = dir.read("user/NEWS.PRM");
    EXPECT_NE(file.find("pop-username"), std::string::npos);
    EXPECT_NE(file.find("win-posn"), std::string::npos);
    EXPECT_EQ(file.find("nntp-host"), std::string::npos);
    EXPECT_TRUE(s.userKeys.empty());
}

TEST_F(FrameFixture, MenuCommandsAreUnreachableWhileABusyDialogShows)
{
    startUp();
    // Shortcuts work only in the active window. Were the frame inactive, F1 would do nothing for
    // that reason and the check of the busy dialog would prove nothing.
    QApplication::setActiveWindow(frame.get());
    log.clear();
    showBusy("Scanning group", true);
    ASSERT_NE(visibleBusyDialog(), nullptr);
    EXPECT_FALSE(frame->isWindowEnabled());
    EXPECT_FALSE(frame->menuBar()->isEnabled());
    EXPECT_TRUE(visibleBusyDialog()->isEnabled()); // its Cancel button still works
    // userCommand() answers whether the command was carried out.
    EXPECT_FALSE(frame->userCommand(Command::About));
    QTest::keyClick(frame.get(), Qt::Key_F1);
    EXPECT_EQ(HelpViewer::current(), nullptr);
    // Closing is refused, not put off: the log below shows neither a Disconnecting dialog nor a
    // CloseNews.
    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(frame->closed());
    EXPECT_EQ(log, std::vector<std::string> { "dialog:Scanning group" });

    hideBusy();
    EXPECT_EQ(visibleBusyDialog(), nullptr);
    answerer.clearMessages();
    // The same command and key now work, which shows that it was the busy dialog that held them
    // back.
    EXPECT_TRUE(frame->userCommand(Command::About));
    EXPECT_TRUE(contains("dialog:Corvane"));
    EXPECT_EQ(answerer.messages(), (std::vector<DialogAnswerer::Message> { { "Corvane", AboutText } }));
    QApplication::setActiveWindow(frame.get());
    QTest::keyClick(frame.get(), Qt::Key_F1);
    ASSERT_NE(HelpViewer::current(), nullptr);
    // The viewer is reached through a static function, so one left open would be found by later
    // tests.
    HelpViewer::quitHelp();
}

TEST_F(FrameFixture, BusyCancelOnlySetsAbortRequested)
{
    startUp();
    showBusy("Scanning group", true);
    BusyDialog* busy = visibleBusyDialog();
    ASSERT_NE(busy, nullptr);
    EXPECT_FALSE(AbortRequested);
    auto* cancel = qobject_cast<QAbstractButton*>(busy->control(IDCANCEL));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancel only raises the flag. The work under way has to look at it and stop by itself, so the
    // dialog stays and the frame remains disabled until hideBusy().
    EXPECT_TRUE(AbortRequested);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_FALSE(frame->isWindowEnabled());
    hideBusy();
    EXPECT_TRUE(AbortRequested); // until the next showBusy

    showBusy("Loading article", false);
    // showBusy() clears the flag, so a cancel of the last job does not stop the next one.
    EXPECT_FALSE(AbortRequested);
    busy = visibleBusyDialog();
    ASSERT_NE(busy, nullptr);
    // With false as the second argument there is no Cancel button, and Escape must not take its
    // place.
    EXPECT_EQ(busy->control(IDCANCEL), nullptr);
    QTest::keyClick(busy, Qt::Key_Escape);
    EXPECT_FALSE(AbortRequested);
    EXPECT_TRUE(busy->isVisible());
    hideBusy();
    EXPECT_TRUE(frame->isWindowEnabled());
}

TEST_F(FrameFixture, StatusTextsReachTheChildrenAndTheDialogsTheFrameOwns)
{
    startUp();
    showBusy("Scanning group", true);
    // A local object with the frame as its parent: it is destroyed at the end of the test, before
    // TearDown destroys the frame, so the frame does not delete it a second time.
    ComposeDialog compose(frame.get(), "Mail_dlg");
    // One call reaches three places: the news window, the text of the busy dialog and the
    // composition dialog.
    showStatus("Scanning 120");
    EXPECT_EQ(news->status, "Scanning 120");
    EXPECT_EQ(visibleBusyDialog()->staticText(BusyDialog::TextId)->text(), "Scanning 120");
    EXPECT_EQ(compose.statusText(), "Scanning 120");
    hideBusy();
}

TEST_F(FrameFixture, ErrorsShowInTheCorvaneErrorBox)
{
    startUp();
    answerer.answer("Corvane Error", DialogAnswerer::pressMessageBoxButton("OK"));
    log.clear();
    answerer.clearMessages();
    // An empty text opens no box, so the two calls leave one entry and one message.
    reportError("");
    reportError("411 No such group");
    EXPECT_EQ(log, std::vector<std::string> { "dialog:Corvane Error" });
    EXPECT_EQ(answerer.messages(), (std::vector<DialogAnswerer::Message> { { "Corvane Error", "411 No such group" } }));
}

TEST_F(FrameFixture, WithoutReaderWindowsTheirCommandsAreGrayed)
{
    makeFrame(false);
    startUp();
    // The start-up runs to its end without a news window: the network is started and the dialog
    // comes and goes, but nothing is opened or focused.
    EXPECT_EQ(log, (std::vector<std::string> { "dialog:Corvane", "startNetwork", "dialog:Connecting" }));
    for (int command : { Command::Reconnect, Command::FetchMail, Command::Copy, Command::ZapAll, Command::ReadAll,
             Command::Subscribe, Command::Reply, Command::MoveArticle, Command::FullHeaders })
        EXPECT_FALSE(frame->isMenuItemEnabled(command)) << command;
    // These belong to the frame itself and stay usable, even Tile and Cascade with no child to
    // arrange.
    for (int command :
        { Command::Setup, Command::Exit, Command::SaveSettings, Command::NetworkSetup, Command::PrinterSetup,
            Command::HelpIndex, Command::HelpUsingHelp, Command::About, Command::Tile, Command::Cascade })
        EXPECT_TRUE(frame->isMenuItemEnabled(command)) << command;
    EXPECT_FALSE(frame->isMenuItemEnabled(Command::Font));
    int fonts = 0;
    // Font is grayed while no handler is set. userCommand() refuses grayed items, so its success
    // below shows that setting the handler made the item usable.
    setFontCommand([&](ReaderFrame&) { ++fonts; });
    EXPECT_TRUE(frame->userCommand(Command::Font));
    EXPECT_EQ(fonts, 1);
    // The handler refers to the local counter and is not held by this frame alone, so it must be
    // removed before the counter goes out of scope.
    setFontCommand({});
}

TEST_F(FrameFixture, KeysAndMenuCommandsReachTheActiveChildUnlessGrayed)
{
    makeFrame();
    // Registered with the child, while the key is sent to the frame: the frame has to pass it on.
    news->onCommand(Command::KeyF5, [this] { log.push_back("F5"); });
    startUp();
    QApplication::setActiveWindow(frame.get());
    log.clear();
    QTest::keyClick(frame.get(), Qt::Key_F5);
    EXPECT_EQ(log, std::vector<std::string> { "F5" });

    EXPECT_TRUE(frame->isMenuItemEnabled(Command::Subscribe));
    frame->enableMenuItem(Command::Subscribe, false); // as the mail window grays the news commands
    EXPECT_FALSE(frame->userCommand(Command::Subscribe));
    frame->enableAllMenuItems();
    EXPECT_TRUE(frame->userCommand(Command::Subscribe));
    // Subscribe was asked for twice but stands here once, as the grayed attempt never reached the
    // child.
    EXPECT_EQ(log, (std::vector<std::string> { "F5", "Subscribe" }));
}

TEST_F(FrameFixture, WindowMenuListsTheChildren)
{
    startUp();
    QMenu* windowMenu = frame->popup(MainFrame::ChildMenuPosition);
    ASSERT_NE(windowMenu, nullptr);
    EXPECT_EQ(windowMenu->title(), "&Window");
    // The children are listed when the menu is about to open, so the signal stands in for opening
    // it.
    emit windowMenu->aboutToShow();
    QStringList texts;
    for (QAction* action : windowMenu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    EXPECT_EQ(texts, (QStringList { "&Tile", "&Cascade", "&1 News" }));
    emit windowMenu->aboutToShow(); // listed once however often it opens
    // Tile, Cascade, the separator and the one child; a second listing on top of the first would
    // give more.
    EXPECT_EQ(windowMenu->actions().size(), 4);
}

TEST_F(FrameFixture, HelpCommandsOpenTheirPages)
{
    startUp();
    struct Row {
        int command;
        const char* page;
    };
    for (Row row : { Row { 901, "wincorva/index.html" }, Row { 902, "wincorva/keyboard.html" },
             Row { 903, "wincorva/commands.html" }, Row { 904, "wincorva/procedures.html" },
             Row { 905, "winhelp/index.html" } }) {
        frame->command(row.command);
        ASSERT_NE(HelpViewer::current(), nullptr);
        EXPECT_TRUE(HelpViewer::current()->currentPage().endsWith(row.page)) << row.command;
        EXPECT_FALSE(HelpViewer::current()->pageText().isEmpty()) << row.command;
    }
    // Leaving the program closes help.
    frame->close();
    // The viewer may go only in a later pass of the event loop, so its end is waited for.
    ASSERT_TRUE(runUntil([] { return HelpViewer::current() == nullptr; }));
}

// The help window goes on every request to close it: the window manager's
// close, a close event, Escape and its Close button.
TEST_F(FrameFixture, HelpWindowClosesOnEveryCloseRequest)
{
    startUp();
    struct Row {
        const char* name;
        std::function<void(HelpViewer&)> close;
    };
    // Each row ends the viewer by another route, and all must lead to its destruction, not just to
    // a hidden window.
    const Row rows[] = {
        { "window manager", [](HelpViewer& help) { help.windowHandle()->close(); } },
        { "close event",
            [](HelpViewer& help) {
                QCloseEvent event;
                QCoreApplication::sendEvent(&help, &event);
            } },
        { "escape on the page", [](HelpViewer& help) { QTest::keyClick(help.focusWidget(), Qt::Key_Escape); } },
        { "close button", [](HelpViewer& help) { helpButton(help, "Close")->click(); } },
    };
    for (const Row& row : rows) {
        frame->command(Command::HelpCommands);
        // Becomes null when the viewer is destroyed, which a plain pointer would not show.
        QPointer<HelpViewer> help = HelpViewer::current();
        ASSERT_NE(help, nullptr) << row.name;
        // The rows use the native window and the focus widget, so the window has to be on the
        // screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help)) << row.name;
        help->activateWindow();
        ASSERT_NE(help->focusWidget(), nullptr) << row.name;
        row.close(*help);
        EXPECT_TRUE(runUntil([&] { return help == nullptr; })) << row.name;
        EXPECT_EQ(HelpViewer::current(), nullptr) << row.name;
    }
    // A later help command opens a new viewer.
    frame->command(Command::HelpIndex);
    ASSERT_NE(HelpViewer::current(), nullptr);
    HelpViewer::quitHelp();
}

TEST_F(FrameFixture, HelpButtonsGoBackAndForward)
{
    startUp();
    frame->command(Command::HelpIndex);
    HelpViewer* help = HelpViewer::current();
    ASSERT_NE(help, nullptr);
    QAbstractButton* back = helpButton(*help, "Back");
    QAbstractButton* forward = helpButton(*help, "Forward");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    // The second page joins the history of the same viewer, which enables Back. Going back to the
    // first page disables Back and enables Forward; going forward reverses that.
    frame->command(Command::HelpKeyboard);
    ASSERT_EQ(HelpViewer::current(), help) << "one viewer for every page";
    EXPECT_TRUE(help->currentPage().endsWith("wincorva/keyboard.html"));
    EXPECT_TRUE(back->isEnabled());
    back->click();
    EXPECT_TRUE(help->currentPage().endsWith("wincorva/index.html"));
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_TRUE(help->currentPage().endsWith("wincorva/keyboard.html"));
    EXPECT_FALSE(forward->isEnabled());
    HelpViewer::quitHelp();
}

// A message box shows over the window it belongs to, not wherever the window
// system puts a new window: its centre lies within that window, which here
// sits in a corner of the screen, far from the screen's centre.
TEST_F(FrameFixture, MessageBoxesAreCentredOnTheirWindow)
{
    startUp();
    const QRect corner(QPoint(0, 0), QSize(360, 260));
    frame->setGeometry(corner);
    QCoreApplication::processEvents();
    // If the screen's centre lay within the frame, a box centred on the screen would pass as well.
    ASSERT_FALSE(frame->frameGeometry().contains(frame->screen()->geometry().center()));

    struct Row {
        const char* name;
        const char* caption;
        std::function<void()> show;
    };
    // The owners differ, but each box must end up over the frame: a child's box goes by the window
    // around it, and a box without owner by the active window.
    const Row rows[] = {
        { "error hook, no owner", "Corvane Error", [] { reportError("411 No such group"); } },
        { "about box, the frame", "Corvane", [this] { frame->command(Command::About); } },
        { "owner is a child control", "Post Article",
            [this] { messageBox(news, "No article", "Post Article", MB::Ok); } },
        { "no owner", "Fetch Mail", [] { messageBox(nullptr, "No messages", "Fetch Mail", MB::Ok); } },
    };
    for (const Row& row : rows) {
        // Invalid until an answer fills it, so a box that never came fails the check below.
        QRect shown;
        answerer.answer(row.caption, [&](QWidget* box) {
            // Read while the box is still open, before the button press closes it.
            shown = box->frameGeometry();
            DialogAnswerer::pressMessageBoxButton("OK")(box);
        });
        QApplication::setActiveWindow(frame.get()); // the window in use
        row.show();
        ASSERT_TRUE(shown.isValid()) << row.name;
        EXPECT_TRUE(frame->frameGeometry().contains(shown.center()))
            << row.name << ": box centre " << shown.center().x() << "," << shown.center().y();
    }
}

// After a modal dialog or box closes, the keys go where they went before:
// the control that had the focus has it again, without a click.
TEST_F(FrameFixture, FocusReturnsToTheControlAfterAModalWindow)
{
    startUp();
    auto* pane = new ArticleViewer(news, news, 203); // owned by the news window
    pane->setGeometry(0, 0, 200, 100);
    // A child added to a window already on show stays hidden until told otherwise, and a hidden
    // widget cannot take the focus.
    pane->show();

    struct Row {
        const char* name;
        const char* caption;
        DialogAnswerer::Answer answer;
        std::function<void()> run;
        const char* text; // a message box's text; nullptr for a dialog
    };
    const Row rows[] = {
        { "about box", "Corvane", DialogAnswerer::pressMessageBoxButton("OK"),
            [this] { frame->command(Command::About); }, "Corvane for Linux 1.0 Rev A" },
        { "error box", "Corvane Error", DialogAnswerer::pressMessageBoxButton("OK"),
            [] { reportError("411 No such group"); }, "411 No such group" },
        { "setup dialog", "Corvane Setup", DialogAnswerer::clickButton(IDCANCEL),
            [this] { frame->command(Command::Setup); }, nullptr },
        { "font dialog", "Font", [](QWidget* window) { static_cast<QDialog*>(window)->reject(); },
            [pane] { ChooseViewerFont(pane); }, nullptr },
    };
    for (const Row& row : rows) {
        QApplication::setActiveWindow(frame.get());
        pane->setFocus();
        // The focus must be on the pane beforehand, or finding it there afterwards would prove
        // nothing.
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == pane; })) << row.name;
        answerer.answer(row.caption, row.answer);
        log.clear();
        answerer.clearMessages();
        row.run();
        EXPECT_EQ(log, std::vector<std::string> { "dialog:" + std::string(row.caption) }) << row.name;
        // Only the message boxes leave a message. For the two dialogs the text is null and the
        // list stays empty.
        std::vector<DialogAnswerer::Message> told;
        if (row.text)
            told.emplace_back(row.caption, row.text);
        EXPECT_EQ(answerer.messages(), told) << row.name;
        // The focus may come back only after further events, so it is waited for and not checked
        // at once.
        EXPECT_TRUE(runUntil([&] { return QApplication::focusWidget() == pane; }))
            << row.name << ": focus on " << (QApplication::focusWidget() ? "another widget" : "nothing");
        EXPECT_EQ(QApplication::activeWindow(), frame.get()) << row.name;
    }
}

} // namespace
