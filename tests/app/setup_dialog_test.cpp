// Which setting each control of the Setup dialog shows and takes back, how
// much of a typed text it keeps, and what reaches NEWS.PRM.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "app/frame_fixture.h"
#include "framework/button.h"
#include "framework/combo_box.h"
#include "framework/dialog.h"
#include "framework/edit.h"
#include "framework/help_viewer.h"
#include "resources/command_ids.h"
#include "resources/control_ids.h"
#include "settings/settings_file.h"

namespace {

// One row ties a control's id to the setting behind it through a pointer to member, so that the
// same loop can fill, type into and check settings that otherwise share nothing but their type.
struct SetupFieldRow {
    int control;
    std::string Settings::*field;
    size_t kept; // characters of a 300-character text that the setting keeps
};

// The kept lengths are 79 for hosts, 80 for names, logins and passwords, and 255 for file paths.
// All lie well below the length of the typed text, so every row really exercises the cut. A text
// setting that has no row here is not covered by the loops below.
const SetupFieldRow SetupControls[] = {
    { .control = SetupControl::NntpHost, .field = &Settings::nntpHost, .kept = 79 },
    { .control = SetupControl::SmtpHost, .field = &Settings::smtpHost, .kept = 79 },
    { .control = SetupControl::User, .field = &Settings::user, .kept = 80 },
    { .control = SetupControl::Site, .field = &Settings::site, .kept = 80 },
    { .control = SetupControl::FullName, .field = &Settings::fullname, .kept = 80 },
    { .control = SetupControl::Organization, .field = &Settings::organization, .kept = 80 },
    { .control = SetupControl::SignatureFile, .field = &Settings::signame, .kept = 255 },
    { .control = SetupControl::PopHost, .field = &Settings::popHost, .kept = 79 },
    { .control = SetupControl::PopUsername, .field = &Settings::popUsername, .kept = 80 },
    { .control = SetupControl::PopPassword, .field = &Settings::popPassword, .kept = 80 },
    { .control = SetupControl::NntpUsername, .field = &Settings::nntpUsername, .kept = 80 },
    { .control = SetupControl::NntpPassword, .field = &Settings::nntpPassword, .kept = 80 },
    { .control = SetupControl::TlsCaFile, .field = &Settings::tlsCaFile, .kept = 255 },
    { .control = SetupControl::SmtpUsername, .field = &Settings::smtpUsername, .kept = 80 },
    { .control = SetupControl::SmtpPassword, .field = &Settings::smtpPassword, .kept = 80 },
};

TEST_F(FrameFixture, SetupControlsShowAndTakeBackTheirOwnSettings)
{
    Settings& s = settings();
    // The control's own id goes into the value, so an edit bound to another row's setting shows
    // the wrong number instead of passing by chance. This has to happen before the dialog opens
    // and reads the settings.
    for (const SetupFieldRow& c : SetupControls)
        s.*c.field = "value " + std::to_string(c.control);
    startUp();

    // Filled while the dialog is open and compared after it has closed, since the callback is the
    // one place where the controls can be reached.
    std::map<int, std::string> shown;
    answerer.answer("Corvane Setup", [&](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        for (const SetupFieldRow& c : SetupControls) {
            shown[c.control] = dialog->edit(c.control)->text();
            // Each control gets a text of its own, longer than any setting holds.
            dialog->edit(c.control)->setText(std::to_string(c.control) + std::string(297, 'a'));
        }
        DialogAnswerer::clickButton(IDOK)(window);
    });
    // The checks that follow read what the callback stored, so they count on this call coming back
    // after the dialog has been answered.
    frame->command(Command::Setup);
    for (const SetupFieldRow& c : SetupControls) {
        EXPECT_EQ(shown[c.control], "value " + std::to_string(c.control)) << c.control;
        // The expected value is the typed text cut to the row's length: for a host, the id's
        // digits followed by as many letters as make 79 characters. Because the digits come first
        // they survive the cut, and two settings swapped on the way back would differ.
        EXPECT_EQ(s.*c.field, (std::to_string(c.control) + std::string(297, 'a')).substr(0, c.kept)) << c.control;
    }
}

// Like SetupFieldRow, but with the key's name as well, because these tests also look for the key's
// line in NEWS.PRM.
struct TlsControl {
    int control;
    const char* key;
    TlsMode Settings::*mode;
};

const TlsControl TlsControls[] = {
    { .control = SetupControl::NntpTls, .key = "nntp-tls", .mode = &Settings::nntpTls },
    { .control = SetupControl::PopTls, .key = "pop-tls", .mode = &Settings::popTls },
    { .control = SetupControl::SmtpTls, .key = "smtp-tls", .mode = &Settings::smtpTls },
};

// The texts of a connection list, in its order.
std::vector<std::string> choiceTexts(ComboBox* list)
{
    // The copy keeps the list's order, so comparing it with a fixed vector catches a moved entry
    // as well as a missing one.
    std::vector<std::string> texts;
    for (int i = 0; i < list->stringCount(); ++i)
        texts.push_back(list->stringAt(i));
    return texts;
}

// Picks an entry by its text, so the tests don't depend on its position. ASSERT macros can't be
// used in a function that returns a value; a text that isn't found is therefore recorded as a
// failure and the function still returns ComboBox::Error.
int choiceIndex(ComboBox* list, const std::string& text)
{
    for (int i = 0; i < list->stringCount(); ++i) {
        if (list->stringAt(i) == text)
            return i;
    }
    ADD_FAILURE() << "no entry " << text;
    return ComboBox::Error;
}

std::string shownChoice(ComboBox* list)
{
    // With nothing selected the result is an empty string, which lets a test case expect "no
    // entry" by comparing with "" like any other text.
    return list->selIndex() == ComboBox::Error ? std::string() : list->stringAt(list->selIndex());
}

// Each list shows its own key's mode and takes back its own choice: the three
// start and end on different values, so a list bound to another key shows.
TEST_F(FrameFixture, TlsListsShowAndTakeBackTheirOwnModes)
{
    Settings& s = settings();
    s.nntpTls = TlsMode::Off;
    s.popTls = TlsMode::StartTls;
    s.smtpTls = TlsMode::Implicit;
    startUp();

    // Every list moves to a mode it did not start with, and no two end on the same one: NNTP goes
    // from off to tls, POP from starttls to off, SMTP from tls to starttls. A choice that was not
    // taken back, or went to a neighbour's setting, shows up in the checks.
    const std::map<int, std::string> picked
        = { { SetupControl::NntpTls, "tls" }, { SetupControl::PopTls, "off" }, { SetupControl::SmtpTls, "starttls" } };
    std::map<int, std::string> shown;
    std::map<int, std::vector<std::string>> texts;
    answerer.answer("Corvane Setup", [&](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        for (const TlsControl& c : TlsControls) {
            ComboBox* list = dialog->comboBox(c.control);
            ASSERT_NE(list, nullptr) << c.control;
            // Read before the new choice is made further down in the same pass; afterwards the
            // list would show the test's own pick.
            shown[c.control] = shownChoice(list);
            texts[c.control] = choiceTexts(list);
            // Wide enough for its longest entry.
            EXPECT_LE(list->sizeHint().width(), list->width()) << c.control;
            list->setSelIndex(choiceIndex(list, picked.at(c.control)));
        }
        DialogAnswerer::clickButton(IDOK)(window);
    });
    frame->command(Command::Setup);
    // Comparing whole maps also fails when a control was never reached, as its entry would be
    // missing. The entry "tls" stands for TlsMode::Implicit.
    EXPECT_EQ(shown,
        (std::map<int, std::string> { { SetupControl::NntpTls, "off" }, { SetupControl::PopTls, "starttls" },
            { SetupControl::SmtpTls, "tls" } }));
    for (const TlsControl& c : TlsControls)
        EXPECT_EQ(texts[c.control], (std::vector<std::string> { "by port", "off", "starttls", "tls" })) << c.control;
    EXPECT_EQ(s.nntpTls, TlsMode::Implicit);
    EXPECT_EQ(s.popTls, TlsMode::Off);
    EXPECT_EQ(s.smtpTls, TlsMode::StartTls);
    // A fresh Settings object read from the file shows that the modes were written out, and not
    // merely changed in memory.
    Settings loaded;
    ASSERT_TRUE(loadSettingsFile(loaded, s.newsPrmPath, false));
    EXPECT_EQ(loaded.nntpTls, TlsMode::Implicit);
    EXPECT_EQ(loaded.popTls, TlsMode::Off);
    EXPECT_EQ(loaded.smtpTls, TlsMode::StartTls);
}

// One case is applied to all three lists alike: the file and mode before, what the user does, then
// the mode and file after. The button decides whether the pick counts, so a case with IDCANCEL can
// pick a different entry and still expect the old mode.
struct TlsChoiceCase {
    const char* name;
    const char* fileBefore; // the line of each key in NEWS.PRM before, or null
    TlsMode before;
    const char* shown; // empty: the list shows no entry
    const char* picked; // null: the user leaves the list alone
    int button;
    TlsMode after;
    bool keyInFile;
};

void PrintTo(const TlsChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetupTlsChoice : public FrameFixture, public testing::WithParamInterface<TlsChoiceCase> { };

TEST_P(SetupTlsChoice, ModeAndFileFollowTheChoice)
{
    const TlsChoiceCase& c = GetParam();
    Settings& s = settings();
    std::string before;
    // With a null fileBefore nothing is appended and NEWS.PRM is written empty; with "off" it gets
    // three lines such as "nntp-tls = off".
    for (const TlsControl& t : TlsControls) {
        if (c.fileBefore)
            before += std::string(t.key) + " = " + c.fileBefore + "\r\n";
    }
    dir.write("NEWS.PRM", before);
    // The modes are set by hand to match the file's lines, so a case has to keep fileBefore and
    // before in step: "sometimes" goes with TlsMode::Invalid, no line with TlsMode::Unset.
    for (const TlsControl& t : TlsControls)
        s.*t.mode = c.before;
    startUp();

    std::map<int, std::string> shown;
    answerer.answer("Corvane Setup", [&](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        for (const TlsControl& t : TlsControls) {
            ComboBox* list = dialog->comboBox(t.control);
            shown[t.control] = shownChoice(list);
            if (c.picked)
                list->setSelIndex(choiceIndex(list, c.picked));
        }
        DialogAnswerer::clickButton(c.button)(window);
    });
    frame->command(Command::Setup);
    const std::string file = dir.read("NEWS.PRM");
    for (const TlsControl& t : TlsControls) {
        EXPECT_EQ(shown[t.control], c.shown) << t.key;
        EXPECT_EQ(s.*t.mode, c.after) << t.key;
        // The blank after the key makes the search match the key as a whole word. Just its
        // presence is compared, since the mode's value was checked through the setting above.
        EXPECT_EQ(file.find(std::string(t.key) + " ") != std::string::npos, c.keyInFile) << t.key << "\n" << file;
    }
}

// "by port" is the choice that has no line in the file: it stands for TlsMode::Unset, so picking
// it with OK removes the key. That is why CancelKeepsTheKeyAsItWas picks it: had Cancel been taken
// for OK, the key would be gone.
INSTANTIATE_TEST_SUITE_P(Setup, SetupTlsChoice,
    testing::Values(TlsChoiceCase { .name = "AbsentStaysAbsent",
                        .fileBefore = nullptr,
                        .before = TlsMode::Unset,
                        .shown = "by port",
                        .picked = nullptr,
                        .button = IDOK,
                        .after = TlsMode::Unset,
                        .keyInFile = false },
        TlsChoiceCase { .name = "ByPortTakesTheKeyOut",
            .fileBefore = "tls",
            .before = TlsMode::Implicit,
            .shown = "tls",
            .picked = "by port",
            .button = IDOK,
            .after = TlsMode::Unset,
            .keyInFile = false },
        TlsChoiceCase { .name = "ChosenModeIsWritten",
            .fileBefore = nullptr,
            .before = TlsMode::Unset,
            .shown = "by port",
            .picked = "starttls",
            .button = IDOK,
            .after = TlsMode::StartTls,
            .keyInFile = true },
        TlsChoiceCase { .name = "CancelKeepsTheKeyAbsent",
            .fileBefore = nullptr,
            .before = TlsMode::Unset,
            .shown = "by port",
            .picked = "tls",
            .button = IDCANCEL,
            .after = TlsMode::Unset,
            .keyInFile = false },
        TlsChoiceCase { .name = "CancelKeepsTheKeyAsItWas",
            .fileBefore = "off",
            .before = TlsMode::Off,
            .shown = "off",
            .picked = "by port",
            .button = IDCANCEL,
            .after = TlsMode::Off,
            .keyInFile = true },
        // A value the program cannot read is not turned into "by port" (which
        // could mean a plain connection) behind the user's back.
        TlsChoiceCase { .name = "UnreadableValueShowsNoEntryAndStays",
            .fileBefore = "sometimes",
            .before = TlsMode::Invalid,
            .shown = "",
            .picked = nullptr,
            .button = IDOK,
            .after = TlsMode::Invalid,
            .keyInFile = true },
        TlsChoiceCase { .name = "UnreadableValueGivesWayToAChoice",
            .fileBefore = "sometimes",
            .before = TlsMode::Invalid,
            .shown = "",
            .picked = "off",
            .button = IDOK,
            .after = TlsMode::Off,
            .keyInFile = true }),
    [](const testing::TestParamInfo<TlsChoiceCase>& info) { return std::string(info.param.name); });

// The SMTP password is typed into a masked edit, never appears on any
// control of the dialog, and reaches the file scrambled.
TEST_F(FrameFixture, SmtpPasswordIsMaskedAndScrambled)
{
    Settings& s = settings();
    const std::string old = "Old \"secret\" 1";
    // Every character a settings line keeps, quotes and blanks included.
    std::string typed;
    // Runs through the 95 printable ASCII characters, codes 32 to 126. The setting keeps 80, so
    // the test types the first 80, codes 32 to 111, which begin with a blank and include both
    // quotes and the backslash.
    for (char c = 32; c < 127; ++c)
        typed += c;
    s.smtpPassword = old;
    startUp();

    bool masked = false;
    std::vector<std::string> clearTexts;
    answerer.answer("Corvane Setup", [&](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        masked = dialog->edit(SetupControl::SmtpPassword)->isPassword();
        // displayText() is what the line editor paints, mask characters for a password, while
        // text() would return the password itself even when it is masked. The labels are searched
        // too, in case the old password is shown outside its own field.
        for (auto* line : dialog->findChildren<QLineEdit*>()) {
            if (line->displayText().contains(QString::fromStdString(old)))
                clearTexts.push_back(line->displayText().toStdString());
        }
        for (auto* label : dialog->findChildren<QLabel*>()) {
            if (label->text().contains(QString::fromStdString(old)))
                clearTexts.push_back(label->text().toStdString());
        }
        dialog->edit(SetupControl::SmtpUsername)->setText("mailer");
        dialog->edit(SetupControl::SmtpPassword)->setText(typed.substr(0, 80));
        DialogAnswerer::clickButton(IDOK)(window);
    });
    frame->command(Command::Setup);
    EXPECT_TRUE(masked);
    EXPECT_EQ(clearTexts, std::vector<std::string> {});
    EXPECT_EQ(s.smtpPassword, typed.substr(0, 80));

    const std::string file = dir.read("NEWS.PRM");
    // Positions 16 to 31 of the typed text are codes 48 to 63, the ten digits and the signs up to
    // the question mark. Looking for this short run also catches a password that is only partly
    // scrambled, and it has no quote or blank that the file's own syntax might write differently.
    EXPECT_EQ(file.find(typed.substr(16, 16)), std::string::npos) << file;
    EXPECT_EQ(file.find(old), std::string::npos) << file;
    EXPECT_NE(file.find("smtp-password"), std::string::npos) << file;
    Settings loaded;
    // Loading must undo the scrambling exactly: the password has to come back with its leading
    // blank and its quotes.
    ASSERT_TRUE(loadSettingsFile(loaded, s.newsPrmPath, false));
    EXPECT_EQ(loaded.smtpUsername, "mailer");
    EXPECT_EQ(loaded.smtpPassword, typed.substr(0, 80));
}

// The keyring box shows the setting and takes it back; only "off" is written,
// so a file from before the keyring stays as it was while it is on.
TEST_F(FrameFixture, KeyringBoxShowsAndTakesBackTheSetting)
{
    Settings& s = settings();
    startUp();
    // The second pass starts from what the first one saved. The first expects the box to be on
    // without the test having set it, so it also checks that the keyring is on by default.
    for (const bool before : { true, false }) {
        // Starts as the wrong answer, so the check fails if the callback never ran.
        bool shown = !before;
        answerer.answer("Corvane Setup", [&](QWidget* window) {
            auto* dialog = dynamic_cast<Dialog*>(window);
            shown = dialog->checkBox(SetupControl::Keyring)->isChecked();
            dialog->checkBox(SetupControl::Keyring)->setChecked(!before);
            DialogAnswerer::clickButton(IDOK)(window);
        });
        frame->command(Command::Setup);
        EXPECT_EQ(shown, before);
        EXPECT_EQ(s.keyring, !before);
        const std::string file = dir.read("NEWS.PRM");
        // The box was turned to the opposite of before, so the line must be there after the first
        // pass and gone after the second. The search text includes the padding between key and
        // sign, and must change with the file's layout.
        EXPECT_EQ(file.find("keyring             = off") != std::string::npos, before) << file;
    }
}

// Locked keys show read-only (a list cannot be opened) and are not taken back.
TEST_F(FrameFixture, LockedTlsAndLoginKeysAreShownReadOnly)
{
    Settings& s = settings();
    s.nntpTls = TlsMode::StartTls;
    s.smtpPassword = "kept";
    s.tlsCaFile = "/etc/ca.pem";
    // Locks are given by the keys' names in the file, not by control. One of the three lists and
    // two of the three edits are locked, so both kinds have an unlocked control to compare with.
    s.lockedKeys = { "nntp-tls", "smtp-password", "tls-ca-file" };
    startUp();

    std::map<int, bool> editable;
    answerer.answer("Corvane Setup", [&](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        for (int id : { SetupControl::NntpTls, SetupControl::PopTls, SetupControl::SmtpTls }) {
            editable[id] = dialog->comboBox(id)->isEnabled();
            // The locked list is changed as well, which code can do though the user can't. The
            // mode then stays StartTls because OK skips locked keys, and not because the list was
            // left alone. The edits below are treated the same way.
            dialog->comboBox(id)->setSelIndex(1); // off
        }
        for (int id : { SetupControl::TlsCaFile, SetupControl::SmtpUsername, SetupControl::SmtpPassword }) {
            editable[id] = !dialog->edit(id)->isReadOnly();
            dialog->edit(id)->setText("typed");
        }
        DialogAnswerer::clickButton(IDOK)(window);
    });
    frame->command(Command::Setup);
    EXPECT_EQ(editable,
        (std::map<int, bool> { { SetupControl::NntpTls, false }, { SetupControl::PopTls, true },
            { SetupControl::SmtpTls, true }, { SetupControl::TlsCaFile, false }, { SetupControl::SmtpUsername, true },
            { SetupControl::SmtpPassword, false } }));
    EXPECT_EQ(s.nntpTls, TlsMode::StartTls);
    EXPECT_EQ(s.popTls, TlsMode::Off);
    EXPECT_EQ(s.smtpTls, TlsMode::Off);
    EXPECT_EQ(s.tlsCaFile, "/etc/ca.pem");
    EXPECT_EQ(s.smtpUsername, "typed");
    EXPECT_EQ(s.smtpPassword, "kept");
}

// Watches the whole program for windows a modal dialog blocks.
class BlockedWindows : public QObject {
public:
    // Holds the windows that are blocked at this moment: a window enters when a modal dialog
    // blocks it and leaves when it is released.
    std::set<QObject*> blocked;

protected:
    // Installed on the application object, a filter sees the events of every object in the
    // program's main thread, so windows created later, such as the help viewer, are watched too.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked.insert(watched);
        else if (event->type() == QEvent::WindowUnblocked)
            blocked.erase(watched);
        // False passes the event on, so watching changes nothing in how the windows behave.
        return false;
    }
};

// The line under the fields explains whichever field has the focus, in one
// line each field of its own; Help opens the settings page over the dialog,
// which stays open and changes nothing.
TEST_F(FrameFixture, SetupExplainsTheFocusedFieldAndHelpOpensTheSettingsPage)
{
    Settings& s = settings();
    s.nntpHost = "before";
    startUp();

    std::map<QString, QString> hints; // field's object name to its line
    int fields = 0;
    QString page;
    // Both flags start at the failing value, so a callback that never got as far as Help can't
    // pass.
    bool helpBlocked = true;
    bool dialogStayed = false;
    BlockedWindows watch;
    qApp->installEventFilter(&watch);
    answerer.answer("Corvane Setup", [&](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        auto* line = qobject_cast<QLabel*>(dialog->control(SetupControl::Hint));
        ASSERT_NE(line, nullptr);
        // The widget that takes the focus: a text field's line editor is
        // inside the control, a list or a box is the control itself.
        for (QWidget* focusable : dialog->findChildren<QWidget*>()) {
            if (!qobject_cast<QLineEdit*>(focusable) && !qobject_cast<QComboBox*>(focusable)
                && !qobject_cast<QCheckBox*>(focusable))
                continue;
            // Brings both kinds down to the control itself: a widget directly under the dialog is
            // the control, and one that sits deeper is represented by its parent, whose object
            // name identifies the field.
            QWidget* field = focusable->parentWidget() == dialog ? focusable : focusable->parentWidget();
            const std::string name = field->objectName().toStdString();
            ++fields;
            // Emptied first, so a field without an explanation fails the check below instead of
            // passing with the text of the field before it.
            line->clear();
            focusable->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            hints[field->objectName()] = line->text();
            EXPECT_FALSE(line->text().isEmpty()) << name;
            EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width())
                << name << " " << line->text().toStdString();
        }
        // An unsaved change, there to show that opening Help doesn't apply it and that Cancel
        // drops it: nntpHost must still be "before" at the end.
        dialog->edit(SetupControl::NntpHost)->setText("typed");
        auto* help = qobject_cast<QAbstractButton*>(dialog->control(SetupControl::Help));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->text(), "&Help");
        help->click();
        QCoreApplication::processEvents();
        ASSERT_NE(HelpViewer::current(), nullptr);
        page = HelpViewer::current()->currentPage();
        // A modal dialog normally blocks the program's other windows, which would leave the help
        // page visible but dead to clicks. A viewer that isn't shown counts as blocked too.
        helpBlocked = watch.blocked.count(HelpViewer::current()) || !HelpViewer::current()->isVisible();
        dialogStayed = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        DialogAnswerer::clickButton(IDCANCEL)(window);
    });
    frame->command(Command::Setup);
    qApp->removeEventFilter(&watch);
    EXPECT_GT(fields, 0);
    // The map is keyed by object name, so two fields sharing a name would overwrite each other and
    // make it smaller than the count. The check before it rules out a pass with no fields found at
    // all.
    EXPECT_EQ(hints.size(), size_t(fields));
    std::set<QString> distinct;
    // insert() reports false for a text that is already in the set, which names the field whose
    // line repeats another's.
    for (const auto& [name, text] : hints)
        EXPECT_TRUE(distinct.insert(text).second) << name.toStdString() << " repeats " << text.toStdString();
    EXPECT_TRUE(page.endsWith("wincorva/settings.html")) << page.toStdString();
    EXPECT_FALSE(helpBlocked);
    EXPECT_TRUE(dialogStayed);
    EXPECT_EQ(s.nntpHost, "before");
    // Help asked for from the dialog goes with it.
    EXPECT_TRUE(runUntil([] { return HelpViewer::current() == nullptr; }));
}

} // namespace
