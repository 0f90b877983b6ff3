/*
 * Shows the session's groups in a subscribed and an unsubscribed list, filled by hierarchy, search
 * text or newness, and moves a group across when it is clicked. Each move changes three things in
 * step: the session's subscription, the news window's groups pane and the two lists here. Clicks
 * arrive by two routes, a selection change or a press on a line already selected, and a press
 * counter keeps one click from being handled twice.
 */
#include "ui/subscribe_dialog.h"

#include <QEvent>
#include <QListWidget>

#include "framework/edit.h"
#include "framework/list_box.h"
#include "framework/message_box.h"
#include "framework/wait_cursor.h"
#include "news/news_session.h"
#include "ui/news_window.h"
#include "ui/reader_list_box.h"

void registerSubscribeDialogTemplate()
{
    // The template is added on the first call only, however many dialogs are opened.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using K = ControlKind;
    namespace S = ControlStyle;
    addDialogTemplate({ "SUBSCRIBE_DLG", "Subscribe to News Groups", 18, 55, 265, 177,
        {
            { K::ListBox, SubscribeControl::Hierarchy, "", 80, 9, 48, 33, S::Sorted | S::VerticalScroll },
            { K::Edit, SubscribeControl::Search, "", 168, 9, 88, 12, S::None },
            { K::ListBox, SubscribeControl::Subscribed, "", 0, 57, 128, 99, S::Sorted | S::VerticalScroll },
            { K::ListBox, SubscribeControl::Unsubscribed, "", 136, 57, 128, 96, S::Sorted | S::VerticalScroll },
            { K::DefaultPushButton, IDOK, "&OK", 48, 159, 32, 14 },
            { K::PushButton, SubscribeControl::NewGroups, "&New Groups", 168, 159, 56, 14 },
            // The labels get the room up to their neighbours: the interface
            // font is wider than the one these sizes were made for.
            { K::Static, -1, "Top level Hierarchy", 8, 11, 71, 9 },
            { K::Static, -1, "Search", 136, 12, 24, 8 },
            { K::Static, -1, "Subscribed groups", 0, 44, 128, 8, S::Centered },
            { K::Static, -1, "Unsubscribed groups", 136, 44, 128, 8, S::Centered },
        } });
}

namespace {

const DialogTemplate& subscribeTemplate(std::string_view name)
{
    registerSubscribeDialogTemplate();
    // Static because the function returns a reference. An unknown name yields this template
    // without controls, which is why several methods test their lists for null.
    static DialogTemplate none;
    const DialogTemplate* found = findDialogTemplate(name);
    return found ? *found : none;
}

} // namespace

SubscribeDialog::SubscribeDialog(QWidget* parent, std::string_view templateName, NewsWindow& news, bool showNewGroups)
    : Dialog(parent, subscribeTemplate(templateName))
    , m_news(news)
    , m_showNewGroups(showNewGroups)
{
    onNotify(SubscribeControl::Hierarchy, Notify::SelChange, [this] { hierarchyChosen(); });
    onNotify(SubscribeControl::Search, Notify::Change, [this] { searchChanged(); });
    onNotify(SubscribeControl::Subscribed, Notify::SelChange, [this] {
        // Marks the current press as handled, so that the itemPressed signal of the same click
        // does not move a second group.
        m_pressOfLastChange = m_presses;
        unsubscribeClicked();
    });
    onNotify(SubscribeControl::Unsubscribed, Notify::SelChange, [this] {
        m_pressOfLastChange = m_presses;
        subscribeClicked();
    });
    onCommand(SubscribeControl::NewGroups, [this] { fill(Choice::New, {}); });
    watchPresses(listBox(SubscribeControl::Subscribed), &SubscribeDialog::unsubscribeClicked);
    watchPresses(listBox(SubscribeControl::Unsubscribed), &SubscribeDialog::subscribeClicked);
}

void SubscribeDialog::watchPresses(ListBox* list, void (SubscribeDialog::*handler)())
{
    if (!list)
        return;
    list->viewport()->installEventFilter(this);
    // After a move the neighbouring line is already selected, so clicking it changes no selection
    // and only this signal comes. For example, press 1 changes the selection and is recorded as 1,
    // so nothing happens here; press 2 on the selected line leaves the record at 1, the numbers
    // differ, and the handler runs.
    connect(list, &QListWidget::itemPressed, this, [this, handler](QListWidgetItem*) {
        if (m_pressOfLastChange != m_presses)
            (this->*handler)();
    });
}

bool SubscribeDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the press before the list does, so the count is already raised when the
    // selection change or itemPressed follows.
    if (event->type() == QEvent::MouseButtonPress)
        ++m_presses;
    return Dialog::eventFilter(watched, event);
}

void SubscribeDialog::setupWindow()
{
    Dialog::setupWindow();
    if (ListBox* hierarchies = listBox(SubscribeControl::Hierarchy)) {
        std::string lastAdded;
        bool any = false;
        for (const auto& entry : m_news.session().allGroups()) {
            const std::string_view name = entry->name();
            // A name without a dot gives npos, and substr then returns the whole name.
            const std::string_view part = name.substr(0, name.find('.'));
            // Compares only with the part added last, so comp.lang.c, comp.os.misc and news.misc
            // add "comp" and "news", provided that groups of one hierarchy stand together. The any
            // flag lets the first entry in even if its part is empty.
            if (!any || part != lastAdded) {
                hierarchies->addString(part);
                lastAdded = part;
                any = true;
            }
        }
    }
    if (m_showNewGroups) {
        // The lists are filled first, so the new groups are already in place when the message
        // appears.
        fill(Choice::New, {});
        messageBox(this, "There are new news-groups", "Subscribe", MB::Ok);
    }
}

void SubscribeDialog::fill(Choice choice, const std::string& text)
{
    ListBox* subscribed = listBox(SubscribeControl::Subscribed);
    ListBox* unsubscribed = listBox(SubscribeControl::Unsubscribed);
    if (!subscribed || !unsubscribed)
        return;
    WaitCursor wait;
    subscribed->clearStrings();
    unsubscribed->clearStrings();
    for (const auto& entry : m_news.session().allGroups()) {
        const std::string_view name = entry->name();
        bool chosen = false;
        switch (choice) {
        case Choice::Prefix:
            chosen = name.compare(0, text.size(), text) == 0;
            break;
        case Choice::Contains:
            // An empty search text is contained in every name; without this test, clearing the
            // field would list all groups instead of none.
            chosen = !text.empty() && name.find(text) != std::string_view::npos;
            break;
        case Choice::New:
            chosen = entry->isNew();
            break;
        }
        if (chosen)
            (entry->isSubscribed() ? subscribed : unsubscribed)->addString(name);
    }
}

void SubscribeDialog::hierarchyChosen()
{
    ListBox* hierarchies = listBox(SubscribeControl::Hierarchy);
    int index = hierarchies->selIndex();
    if (index < 0)
        return;
    // The dot ends the match at the hierarchy's name: "comp." takes comp.lang.c but not
    // computer.games.
    fill(Choice::Prefix, hierarchies->stringAt(index) + ".");
}

void SubscribeDialog::searchChanged()
{
    std::string text = edit(SubscribeControl::Search)->text();
    if (text.size() > 255)
        text.resize(255);
    fill(Choice::Contains, text);
}

void SubscribeDialog::unsubscribeClicked()
{
    ListBox* subscribed = listBox(SubscribeControl::Subscribed);
    const int i = subscribed->selIndex();
    if (i < 0)
        return;
    // Copied before the lists change, because the line at i is another one after the deletion.
    const std::string name = subscribed->stringAt(i);
    m_news.session().setSubscribed(name, false);

    ReaderListBox* groups = m_news.GroupsPane;
    int at = groups->indexOfString(name);
    // Only the string found is deleted; a group missing from the pane
    // leaves the pane's selection alone.
    if (at >= 0) {
        groups->deleteString(at);
        // The group after the deleted one has moved into its place: removing index 2 of A, B, C, D
        // selects D. The pane does not notify for this, so GroupChanged is called by hand.
        groups->SetSelIndex(at);
        m_news.GroupChanged();
    }

    listBox(SubscribeControl::Unsubscribed)->addString(name);
    subscribed->deleteString(i);
    // Selecting the same index again puts the next group under the selection, so several groups
    // can be moved one after another.
    subscribed->setSelIndex(i);
}

void SubscribeDialog::subscribeClicked()
{
    ListBox* unsubscribed = listBox(SubscribeControl::Unsubscribed);
    const int i = unsubscribed->selIndex();
    if (i < 0)
        return;
    const std::string name = unsubscribed->stringAt(i);
    m_news.session().setSubscribed(name, true);

    ReaderListBox* groups = m_news.GroupsPane;
    int at = groups->addString(name);
    // When the add gives no position, the group is looked up by name, so that an entry already in
    // the pane is selected.
    if (at < 0)
        at = groups->indexOfString(name);
    groups->SetSelIndex(at);
    // The selection set above sends no notification, so the news window is told here that another
    // group is current.
    m_news.GroupChanged();

    listBox(SubscribeControl::Subscribed)->addString(name);
    unsubscribed->deleteString(i);
    unsubscribed->setSelIndex(i);
}
