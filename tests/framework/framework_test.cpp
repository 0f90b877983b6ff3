/*
 * Checks the resource tables by looking them up by name, builds dialogs from some of them to
 * measure the result, and drives list and combo boxes directly. In the control tests a ListOwner
 * records the notifications it is sent: calls made by the program must leave that record empty,
 * while key events sent straight to the control must fill it. The text tests compare raw bytes
 * with the characters shown for them, and the last list box tests rely on that difference, since
 * two byte strings can look the same on screen.
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

#include "framework/combo_box.h"
#include "framework/dialog.h"
#include "framework/dialog_units.h"
#include "framework/list_box.h"
#include "framework/message_table.h"
#include "framework/resource.h"
#include "framework/text_codec.h"

namespace {

TEST(Resources, NamesAreFoundWithoutRegardToCase)
{
    for (const char* name : { "SETUP_DLG", "setup_dlg", "Net_Lwp", "BUSY_DLG", "busyabort_dlg", "Move_dlg" })
        EXPECT_NE(findDialogTemplate(name), nullptr) << name;
    // The whole name has to match; a known name with one more letter is not found.
    EXPECT_EQ(findDialogTemplate("BUSY_DLGX"), nullptr);
    // Both spellings must lead to the very same resource. Two null pointers would also compare
    // equal, which is why the next check is needed.
    EXPECT_EQ(findMenuResource("News_menu"), findMenuResource("NEWS_MENU"));
    EXPECT_NE(findMenuResource("news_menu"), nullptr);
    EXPECT_NE(findAcceleratorTable("FRAME_ACCELERATORS"), nullptr);
    EXPECT_FALSE(findIconResource("corvane").isNull());
    // An unknown icon name gives a null icon, where the other lookups give a null pointer.
    EXPECT_TRUE(findIconResource("other").isNull());
}

TEST(Resources, MenuHoldsThePopupsInOrderAndEveryCommandOnce)
{
    const MenuResource* menu = findMenuResource("NEWS_MENU");
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> popups;
    std::set<int> commands;
    for (const PopupResource& popup : menu->popups) {
        popups.push_back(popup.text);
        for (const MenuItemResource& item : popup.items) {
            // Items without text are left out, so several of them may carry the same number
            // without counting as a repeat.
            if (item.text.empty())
                continue;
            // insert() reports false in second when the number is already in the set, that is,
            // when an earlier item had the same command.
            EXPECT_TRUE(commands.insert(item.command).second) << "twice: " << item.command;
        }
    }
    EXPECT_EQ(popups,
        (std::vector<std::string> { "&File", "&Edit", "&Special", "&Group", "&Article", "&View", "&Window", "&Help" }));
    // The comparison is exact in both directions: a command added to the menu or taken from it
    // must be changed here as well.
    std::set<int> expected = { 101, 102, 103, 104, 105, 106, 107, 108, 201, 301, 302, 303, 304, 305, 401, 402, 403, 404,
        405, 406, 407, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513, 514, 515, 516, 517, 601, 602,
        603, 604, 901, 902, 903, 904, 905, 999, 24336, 24337 };
    EXPECT_EQ(commands, expected);
}

TEST(Resources, AcceleratorTableIsExact)
{
    const AcceleratorTable* table = findAcceleratorTable("frame_accelerators");
    ASSERT_NE(table, nullptr);
    std::map<QString, int> keys;
    for (const AcceleratorResource& entry : table->entries)
        keys[entry.key.toString()] = entry.command;
    std::map<QString, int> expected = { { "F1", 901 }, { "F2", 1001 }, { "F3", 1002 }, { "F4", 1003 }, { "F5", 1004 },
        { "F6", 1005 }, { "F7", 1006 }, { "F8", 1007 }, { "F9", 1008 }, { "F10", 1009 }, { "Ins", 1020 },
        { "Del", 1021 }, { "Ctrl+U", 1100 }, { "Ctrl+S", 1101 }, { "Ctrl+T", 1102 }, { "Ctrl+P", 1103 },
        { "Ctrl+F", 1104 }, { "Ctrl+M", 1105 }, { "Ctrl+R", 1106 }, { "Ctrl+D", 1107 }, { "Ctrl+V", 1108 } };
    EXPECT_EQ(keys, expected);
    // The map keeps one command per key, so a key listed twice would vanish in it. With 21 keys
    // expected, a repeated F2 entry with the same command would leave the maps equal but make the
    // table 22 long.
    EXPECT_EQ(table->entries.size(), expected.size());
}

TEST(Resources, BusyDialogsAreSizedInDialogUnits)
{
    struct Row {
        const char* name;
        // In dialog units, not pixels.
        int width, height;
        bool hasCancel;
    };
    for (Row row : { Row { "busy_dlg", 162, 37, false }, Row { "busyabort_dlg", 162, 49, true } }) {
        Dialog dialog(nullptr, row.name);
        ASSERT_TRUE(dialog.isValid());
        // The size of a dialog unit follows from the font, so the expected pixels are worked out
        // from the dialog's own font instead of being written down as fixed numbers.
        DialogUnits units(dialog.font());
        EXPECT_EQ(dialog.size(), QSize(units.x(row.width), units.y(row.height))) << row.name;
        EXPECT_NE(dialog.staticText(200), nullptr);
        // control() gives null for an id the dialog does not have, and here only busyabort_dlg has
        // a Cancel button.
        EXPECT_EQ(dialog.control(IDCANCEL) != nullptr, row.hasCancel) << row.name;
    }
}

// Alt and a letter goes to one control only: a letter shared by two would
// send the user to the first of them (Alt+O to Organization rather than Ok).
TEST(Resources, EachDialogGivesAMnemonicLetterOnce)
{
    for (const char* name :
        { "SETUP_DLG", "NET_LWP", "BUSY_DLG", "BUSYABORT_DLG", "MOVE_DLG", "POST_DLG", "MAIL_DLG" }) {
        const DialogTemplate* dialog = findDialogTemplate(name);
        ASSERT_NE(dialog, nullptr) << name;
        // Maps each letter to the text that claimed it first.
        std::map<char, std::string> owners;
        for (const ControlTemplate& control : dialog->controls) {
            const std::string& text = control.text;
            // Moves on by two, past the ampersand and the character after it. In "A && &B" the
            // first find stops at 2 and sees a doubled ampersand, the next starts at 4 and finds
            // the mnemonic B at 5. Moving on by one would take the second half of "&&" for a
            // marker. An ampersand at the very end marks nothing and ends the loop.
            for (size_t at = text.find('&'); at != std::string::npos && at + 1 < text.size();
                 at = text.find('&', at + 2)) {
                if (text[at + 1] == '&')
                    continue;
                // Alt+O and Alt+o are the same key, so case is dropped. The cast is needed because
                // tolower is undefined for a negative char.
                const char letter = char(std::tolower(static_cast<unsigned char>(text[at + 1])));
                // emplace leaves an existing entry as it is, so on a clash kept still names the
                // earlier owner for the message.
                const auto [kept, fresh] = owners.emplace(letter, text);
                EXPECT_TRUE(fresh) << name << ": \"" << text << "\" and \"" << kept->second << "\" share Alt+"
                                   << letter;
            }
        }
    }
}

// Nothing of the set-up dialogs is cut: every control lies inside the dialog,
// none covers another, and each label and button is wide enough for its text
// (the lists are filled when the dialog opens; the app tests see them).
TEST(Resources, SetupDialogControlsFitAndKeepApart)
{
    for (const char* name : { "SETUP_DLG", "NET_LWP" }) {
        Dialog dialog(nullptr, name);
        ASSERT_TRUE(dialog.isValid()) << name;
        const QRect inside(QPoint(0, 0), dialog.size());
        // Only direct children, because geometry() is relative to the parent: the inner parts of a
        // compound control would be measured from another origin and would overlap the control
        // that holds them.
        const QList<QWidget*> controls = dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(controls.isEmpty()) << name;
        for (QWidget* control : controls) {
            const std::string which = std::string(name) + " " + control->objectName().toStdString();
            EXPECT_TRUE(inside.contains(control->geometry())) << which;
            // Compares each pair in both orders, so one overlap is reported twice.
            for (QWidget* other : controls) {
                if (other != control) {
                    EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                        << which << " and " << other->objectName().toStdString();
                }
            }
            if (auto* label = qobject_cast<QLabel*>(control)) {
                QString text = label->text();
                // The ampersand only marks the mnemonic and is not drawn, so it must not count
                // towards the width.
                text.remove('&');
                EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width())
                    << which << " " << text.toStdString();
            }
            // A push button's hint has a minimum width of its own; its text is what must fit.
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                QString text = button->text();
                text.remove('&');
                // Strictly less, unlike the label: a button whose text fills its whole width
                // fails.
                EXPECT_LT(button->fontMetrics().horizontalAdvance(text), button->width()) << which;
            }
            if (qobject_cast<QCheckBox*>(control)) {
                // The size hint is used here because it includes the box beside the text.
                EXPECT_LE(control->sizeHint().width(), control->width()) << which;
            }
        }
    }
}

TEST(TextCodec, BytesDecodeAsUtf8ElseWindows1252)
{
    struct Row {
        const char* name;
        std::string bytes;
        QString text;
    };
    // The bytes 80 93 cannot begin a UTF-8 character, so they are read as Windows-1252: a euro
    // sign and an opening quote. C0 AF would be an overlong slash and ED A0 80 a lone surrogate;
    // UTF-8 forbids both, so they too show one character per byte.
    const Row rows[] = {
        { "ascii", "Re: test", "Re: test" },
        { "read mark", "\xBB", QString(QChar(0xBB)) },
        { "utf8", "caf\xC3\xA9", QStringLiteral("caf\u00E9") },
        { "cp1252 high", "\x80\x93", QStringLiteral("\u20AC\u201C") },
        { "cut utf8 sequence", "a\xC3", QStringLiteral("a\u00C3") },
        { "overlong", "\xC0\xAF", QStringLiteral("\u00C0\u00AF") },
        { "surrogate", "\xED\xA0\x80", QStringLiteral("\u00ED\u00A0\u20AC") },
        { "four bytes", "\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80") },
    };
    for (const Row& row : rows)
        EXPECT_EQ(displayText(row.bytes), row.text) << row.name;
    // The way back always being UTF-8 here, a lone E9 byte would return as C3 A9. Display text is
    // therefore no substitute for the original bytes.
    EXPECT_EQ(bytesFromDisplay(QStringLiteral("caf\u00E9")), "caf\xC3\xA9");
}

// Stands in for the window that owns a control and keeps each notification as a pair of control id
// and code, in order of arrival.
class ListOwner : public MessageTable {
public:
    bool notify(int controlId, int code) override
    {
        events.push_back({ controlId, code });
        return true;
    }
    std::vector<std::pair<int, int>> events;
};

TEST(ComboBox, OnlyTheUsersChoiceNotifies)
{
    QWidget parent;
    ListOwner owner;
    ComboBox list(&parent, &owner, 114);
    for (const char* text : { "by port", "off", "tls" })
        list.addString(text);
    EXPECT_EQ(list.stringCount(), 3);
    EXPECT_EQ(list.stringAt(2), "tls");
    // An index past the end gives an empty string; with three entries the last valid index is 2.
    EXPECT_EQ(list.stringAt(3), "");
    list.setSelIndex(1);
    EXPECT_EQ(list.selIndex(), 1);
    // Out of range shows no entry rather than keeping the last one.
    for (int index : { ComboBox::Error, 3 }) {
        // Entry 1 is chosen again before each bad index, so a call that was simply ignored would
        // read back as 1.
        list.setSelIndex(1);
        list.setSelIndex(index);
        EXPECT_EQ(list.selIndex(), ComboBox::Error) << index;
    }
    // Has to come before the key press, which does notify.
    EXPECT_TRUE(owner.events.empty());
    // The user picks with the keyboard.
    list.setSelIndex(0);
    // sendEvent delivers the key before it returns, so the result can be checked at once without
    // an event loop.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&list, &down);
    EXPECT_EQ(list.selIndex(), 1);
    // Exactly one event: moving to entry 0 by program just before the key press was silent too.
    EXPECT_EQ(owner.events, (std::vector<std::pair<int, int>> { { 114, Notify::SelChange } }));
}

TEST(ListBox, SortedInsertionAndQuietSelection)
{
    QWidget parent;
    ListOwner owner;
    ListBox list(&parent, &owner, 201, ControlStyle::Sorted);
    for (const char* name : { "misc.test", "Alt.test", "comp.lang", "alt.binaries" })
        list.addString(name);
    std::vector<std::string> order;
    for (int i = 0; i < list.stringCount(); ++i)
        order.push_back(list.stringAt(i));
    // Sorted without regard to case, so "alt.binaries" comes before "Alt.test" because b precedes
    // t. Comparing bytes would put the capital A first.
    EXPECT_EQ(order, (std::vector<std::string> { "alt.binaries", "Alt.test", "comp.lang", "misc.test" }));
    EXPECT_EQ(list.insertString(0, "zzz"), 0); // insertString does not sort
    list.setSelIndex(2);
    EXPECT_EQ(list.selIndex(), 2);
    EXPECT_TRUE(owner.events.empty());
    // Finds an entry by its beginning, in any case. With "zzz" at the front the list runs zzz,
    // alt.binaries, Alt.test, comp.lang, misc.test, so "COMP" is found at 3.
    EXPECT_EQ(list.selectString("COMP"), 3);
    // Returns how many strings are left, not an index: five less one.
    EXPECT_EQ(list.deleteString(3), 4);
    // The list already holds four strings, so the limit is reached and the next addString is
    // refused.
    list.setStringLimit(4);
    EXPECT_EQ(list.addString("more"), ListBox::ErrorSpace);
}

TEST(ListBox, ExtendedSelectionGivesAscendingIndexes)
{
    QWidget parent;
    ListOwner owner;
    ListBox list(&parent, &owner, 202, ControlStyle::ExtendedSelection);
    for (const char* line : { "c", "a", "b", "d" })
        list.addString(line);
    EXPECT_EQ(list.stringAt(0), "c"); // unsorted
    // Selected in the order 3, 1 so that the ascending result cannot be just the order of
    // selection.
    list.item(3)->setSelected(true);
    list.item(1)->setSelected(true);
    EXPECT_EQ(list.selectedStringIndexes(), (std::vector<int> { 1, 3 }));
    // Selecting through the items bypasses setSelIndex and may have notified; the record is
    // emptied so that the check below covers only setSelIndex.
    owner.events.clear();
    // Replaces the whole selection: 1 and 3 are dropped, not joined by 2.
    list.setSelIndex(2);
    EXPECT_EQ(list.selectedStringIndexes(), (std::vector<int> { 2 }));
    EXPECT_EQ(list.selIndex(), 2);
    EXPECT_TRUE(owner.events.empty());
}

TEST(ListBox, ReturnActsAsDoubleClick)
{
    QWidget parent;
    ListOwner owner;
    ListBox list(&parent, &owner, 201, ControlStyle::Sorted);
    list.addString("misc.test");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The test selects no entry beforehand, and Return must still send one double click and
    // nothing else.
    QCoreApplication::sendEvent(&list, &press);
    EXPECT_EQ(owner.events, (std::vector<std::pair<int, int>> { { 201, Notify::DoubleClick } }));
}

// A string keeps the bytes it was added with whatever its display text: a
// byte that is no UTF-8 shows as Windows-1252 and must not come back as the
// UTF-8 form of that character.
TEST(ListBox, EveryByteComesBackAsItWasAdded)
{
    QWidget parent;
    ListOwner owner;
    // The casts give both styles one type, which the braced list needs.
    for (unsigned style : { unsigned(ControlStyle::Sorted), unsigned(ControlStyle::ExtendedSelection) }) {
        ListBox list(&parent, &owner, 201, style);
        std::vector<std::string> added;
        for (int b = 0; b < 256; ++b) {
            // Built with an explicit length, so the zero byte is kept and the string for b = 0 is
            // six bytes long like the others.
            std::string text = "alt." + std::string(1, char(b)) + "x";
            added.push_back(text);
            list.addString(text);
        }
        // The sorted list returns the strings in another order than they were added, so order is
        // ignored; a multiset still notices a string lost or returned twice.
        std::multiset<std::string> back;
        for (int i = 0; i < list.stringCount(); ++i)
            back.insert(list.stringAt(i));
        EXPECT_EQ(back, std::multiset<std::string>(added.begin(), added.end())) << "style " << style;
    }
}

TEST(ListBox, TextsThatShowAlikeKeepTheirOwnBytes)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::string twin; // shows the same characters
    };
    // In each row the first string is not valid UTF-8 and the twin is the UTF-8 form of what it
    // shows. A final E9 byte shows as an e with an acute accent, and C3 A9 is that same letter in
    // UTF-8.
    const Row rows[] = {
        { "latin-1 e acute", "alt.caf\xE9", "alt.caf\xC3\xA9" },
        { "cp1252 quotes", "alt.\x93q\x94", "alt.\xE2\x80\x9Cq\xE2\x80\x9D" },
        { "unassigned 0x81", "alt.x\x81", "alt.x\xC2\x81" },
        { "cut sequence", "alt.\xC3x", "alt.\xC3\x83x" },
        { "read mark", "\xBB Re: x", "\xC2\xBB Re: x" },
    };
    QWidget parent;
    ListOwner owner;
    for (const Row& row : rows) {
        ListBox list(&parent, &owner, 201, ControlStyle::Sorted);
        list.addString(row.twin);
        // With two strings in the list the index is 0 or 1, so 1 - at is always the twin's place.
        int at = list.addString(row.bytes);
        // Makes sure of the premise: if the two did not look alike, the checks below would prove
        // nothing.
        ASSERT_EQ(list.item(at)->text(), list.item(1 - at)->text()) << row.name << ": not twins";
        EXPECT_EQ(list.stringAt(at), row.bytes) << row.name;
        EXPECT_EQ(list.stringAt(1 - at), row.twin) << row.name;
        // Looked up by its bytes, each finds itself.
        EXPECT_EQ(list.selectString(row.bytes), at) << row.name;
        EXPECT_EQ(list.selectString(row.twin), 1 - at) << row.name;

        // Comes last because inserting at the front shifts both entries, after which at no longer
        // points to the right one.
        int inserted = list.insertString(0, row.bytes);
        EXPECT_EQ(list.stringAt(inserted), row.bytes) << row.name;
    }
}

} // namespace
