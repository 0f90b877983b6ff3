/*
 * Lays out and drives a two-level browser: choosing a group fills the items list, opening an item
 * fills the article pane, and Viewing says which of the two displays is up. The base class handles
 * movement, focus, busy display and layout, while derived windows supply the content through
 * virtual methods such as FillItems and OpenItem. The "<<" and ">>" buttons step through items
 * while viewing and through groups otherwise. Selections made by code do not notify the window, so
 * the methods here call GroupChanged, OpenItem or ItemChanged themselves after moving one.
 */
#include "ui/reader_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <algorithm>

#include "framework/button.h"
#include "framework/mdi_frame.h"
#include "framework/static_text.h"
#include "net/user_feedback.h"
#include "ui/article_viewer.h"
#include "ui/reader_list_box.h"
#include "ui/viewer_display.h"

namespace {

// MulDiv: the product divided with rounding, as the window system does it.
int mulDiv(int value, int numerator, int denominator)
{
    // The product is widened before multiplying so that it cannot overflow an int. Adding half the
    // divisor rounds to the nearest, halves away from zero: 100 * 3 / 8 becomes (300 + 4) / 8 =
    // 38.
    long long product = (long long)value * numerator;
    long long half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

} // namespace

// For 400 by 300 with four buttons, five cells fit in one row, the lists share 300 - 16 - 20 = 264
// pixels, and the upper one gets 99 of them.
ReaderLayout readerLayout(int W, int H, int N)
{
    using R = ReaderWindow;
    ReaderLayout layout;
    // The counter takes a cell of its own after the buttons, hence N + 1. A window narrower than
    // one button would give 0 here, and the divisions below need at least 1.
    layout.perRow = std::min(W / R::ButtonWidth, N + 1);
    if (layout.perRow <= 0)
        layout.perRow = 1;
    // This is N + 1 cells divided by perRow, rounded up: four buttons at three per row give (4 +
    // 3) / 3 = 2 rows.
    layout.rows = (N + layout.perRow) / layout.perRow;
    layout.listHeight = H - R::StatusHeight - layout.rows * R::ButtonHeight;
    layout.upperHeight = mulDiv(layout.listHeight, 3, 3 + 5);
    const int listH = layout.listHeight, upperH = layout.upperHeight;
    layout.statusLine = QRect(0, 0, W, R::StatusHeight);
    // The panes reach one pixel past the client area on both sides. With an upperHeight of 99 this
    // one covers 16 to 113 and the items pane starts at 115, which leaves a gap of two pixels.
    layout.groupsPane = QRect(-1, 16, W + 2, upperH - 2);
    layout.itemsPane = QRect(-1, upperH + 16, W + 2, listH - upperH - 2);
    layout.articlePane = QRect(-1, 16, W + 2, listH);
    for (int i = 0; i < N; ++i)
        layout.buttons.emplace_back((i % layout.perRow) * R::ButtonWidth,
            listH + 16 + (i / layout.perRow) * R::ButtonHeight, R::ButtonWidth, R::ButtonHeight);
    layout.counterField = QRect((N % layout.perRow) * R::ButtonWidth + 10,
        listH + 16 + (N / layout.perRow) * R::ButtonHeight, R::ButtonWidth, 16);
    return layout;
}

ReaderWindow::ReaderWindow(MdiFrame& frame, std::string_view title)
    : MdiChild(frame, title)
    , GroupsPane(new ReaderListBox(this, this, ReaderControl::Groups, "Groups", 2, false))
    , ItemsPane(new ReaderListBox(this, this, ReaderControl::Items, "Items", 1, true, ReaderListBox::Sorting::Unsorted,
          ReaderListBox::TabStops::On))
    , ArticlePane(new ArticleViewer(this, this, ReaderControl::Article))
    , StatusLine(new StaticText(this, this, 0, ""))
    , CounterField(new StaticText(this, this, 0, ""))
    , ButtonBar(10, 10)
    , GrayedCommands(10, 10)
{
    resize(400, 300);
    setFocusPolicy(Qt::StrongFocus);
    // The order of these calls fixes the cells the buttons get, and buttons a derived window adds
    // later follow them.
    addButton(ReaderControl::PrevButton, "<<");
    addButton(ReaderControl::NextButton, ">>");
    addButton(ReaderControl::ViewButton, "View/list");
    addButton(ReaderControl::FormatButton, "Format");
    ArticlePane->hide();

    onNotify(ReaderControl::Groups, Notify::SelChange, [this] { GroupChanged(); });
    onNotify(ReaderControl::Groups, Notify::DoubleClick, [this] { OpenGroup(); });
    onNotify(ReaderControl::Items, Notify::DoubleClick, [this] { OpenItem(); });
    onNotify(ReaderControl::Items, Notify::SelChange, [this] { ItemChanged(); });
    onNotify(ReaderControl::Article, ArticleViewer::PageDownAtEnd, [this] { nextButton(); });
    onNotify(ReaderControl::Article, ArticleViewer::PageUpAtTop, [this] { prevButton(); });
    onCommand(ReaderControl::NextButton, [this] { nextButton(); });
    onCommand(ReaderControl::PrevButton, [this] { prevButton(); });
    onCommand(ReaderControl::ViewButton, [this] { viewButton(); });
    onCommand(ReaderControl::FormatButton, [this] { formatButton(); });
}

ReaderWindow::~ReaderWindow() = default;

void ReaderWindow::showStatusText(std::string_view text)
{
    StatusLine->setText(text);
}

PushButton* ReaderWindow::addButton(int id, std::string_view text)
{
    auto* button = new PushButton(this, this, id, text);
    // A button that took the focus on a click would draw it away from the list or the article
    // pane.
    button->setFocusPolicy(Qt::NoFocus);
    ButtonBar.add(button);
    return button;
}

void ReaderWindow::FillItems(bool) { }
void ReaderWindow::GroupChanged() { }
void ReaderWindow::OpenItem() { }
void ReaderWindow::ItemChanged() { }
void ReaderWindow::CycleFormat() { }

void ReaderWindow::OpenGroup()
{
    showBusy("Scanning group", true);
    FillItems(true);
    hideBusy();
    focusAfterBusy();
}

void ReaderWindow::NextItem()
{
    // An empty pane counts as index -1, so the test below becomes -1 < -1 and the window returns
    // to the lists. Past the last item the same happens: with three items, index 2 is not below 2.
    int index = ItemsPane->count() ? ItemsPane->selIndex() : -1;
    if (index < ItemsPane->count() - 1) {
        ItemsPane->SetSelIndex(index + 1);
        OpenItem();
    } else {
        SetViewMode(false);
    }
}

void ReaderWindow::PrevItem()
{
    int index = ItemsPane->count() ? ItemsPane->selIndex() : -1;
    // Covers the first item, no selection and an empty pane alike.
    if (index <= 0) {
        SetViewMode(false);
    } else {
        ItemsPane->SetSelIndex(index - 1);
        OpenItem();
    }
}

void ReaderWindow::showArticlePane()
{
    Viewing = true;
    GroupsPane->hide();
    ItemsPane->hide();
    ArticlePane->show();
    ArticlePane->setFocus();
}

void ReaderWindow::SetViewMode(bool viewing)
{
    // Set before anything is loaded, because OpenGroup ends in focusAfterBusy, which picks the
    // pane by this flag.
    Viewing = viewing;
    if (viewing) {
        if (ItemsPane->count() == 0)
            OpenGroup();
        // An article already in the pane is kept, so switching to the lists and back shows the
        // same text without loading it again.
        if (ArticlePane->LineCount() == 0)
            OpenItem();
        showArticlePane();
    } else {
        GroupsPane->show();
        ItemsPane->show();
        ArticlePane->hide();
        if (ItemsPane->count() > 0)
            ItemsPane->setFocus();
        else
            GroupsPane->setFocus();
    }
}

void ReaderWindow::nextButton()
{
    if (Viewing) {
        NextItem();
        return;
    }
    const int count = GroupsPane->count();
    // Also true for an empty list, where -1 >= -1, so the loop below has at least one group to
    // move to.
    if (GroupsPane->selIndex() >= count - 1)
        return;
    showBusy("Scanning", true);
    // Groups without items are skipped. The scan stops at the first group that lists something, at
    // the last group, or when the user aborts, and the selection stays on the group reached.
    do {
        // With no selection the index is -1, so the first group comes next.
        GroupsPane->SetSelIndex(GroupsPane->selIndex() + 1);
        GroupChanged();
        FillItems(true);
    } while (ItemsPane->count() == 0 && GroupsPane->selIndex() < count - 1 && !AbortRequested);
    hideBusy();
    focusAfterBusy();
}

void ReaderWindow::prevButton()
{
    if (Viewing) {
        PrevItem();
        return;
    }
    if (GroupsPane->selIndex() <= 0)
        return;
    showBusy("Scanning", true);
    // The mirror image of the loop in nextButton, with group 0 as its end. The check above keeps
    // the index from going below 0.
    do {
        GroupsPane->SetSelIndex(GroupsPane->selIndex() - 1);
        GroupChanged();
        FillItems(true);
    } while (ItemsPane->count() == 0 && GroupsPane->selIndex() > 0 && !AbortRequested);
    hideBusy();
    focusAfterBusy();
}

void ReaderWindow::viewButton()
{
    SetViewMode(!Viewing);
}

void ReaderWindow::formatButton()
{
    if (Viewing) {
        FixedFontOn = !FixedFontOn;
        ArticlePane->Invalidate();
        ArticlePane->setFocus();
    } else {
        CycleFormat();
        // The items are listed again in the new format, with false because no rescan is asked for.
        FillItems(false);
    }
}

void ReaderWindow::refreshMenu()
{
    // The menu belongs to the frame, so everything is enabled first to clear what was grayed
    // before. Graying first would be undone by this call.
    frame().enableAllMenuItems();
    for (int16_t command : GrayedCommands)
        frame().enableMenuItem(command, false);
}

void ReaderWindow::layoutChildren(int width, int height)
{
    // The button count goes in so that the layout holds a rectangle for each index used in the
    // loop below.
    const ReaderLayout layout = readerLayout(width, height, ButtonBar.count());
    StatusLine->setGeometry(layout.statusLine);
    GroupsPane->setGeometry(layout.groupsPane);
    ItemsPane->setGeometry(layout.itemsPane);
    ArticlePane->setGeometry(layout.articlePane);
    for (int i = 0; i < ButtonBar.count(); ++i)
        ButtonBar.at(i)->setGeometry(layout.buttons[size_t(i)]);
    CounterField->setGeometry(layout.counterField);
}

void ReaderWindow::resizeEvent(QResizeEvent* event)
{
    MdiChild::resizeEvent(event);
    auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget());
    // The size of a minimized window is no use for the panes, so they keep their last geometry.
    if (subWindow && subWindow->isMinimized())
        return;
    layoutChildren(event->size().width(), event->size().height());
}

void ReaderWindow::focusAfterBusy()
{
    // The busy dialog disables the frame, and a disabled window takes no
    // focus: the focus the scan gave is given again once it is enabled.
    if (Viewing)
        ArticlePane->setFocus();
    else if (ItemsPane->count() > 0)
        ItemsPane->setFocus();
    else
        GroupsPane->setFocus();
}

void ReaderWindow::selectFirstItem()
{
    if (ItemsPane->count() == 0) {
        GroupsPane->setFocus();
    } else {
        ItemsPane->SetSelIndex(0);
        ItemsPane->setFocus();
        // The selection made above sends no notification, so the handler is run directly.
        ItemChanged();
    }
}

void ReaderWindow::showItemCounter()
{
    // The index counts from 0 and is -1 with no selection, so the display runs from "1 of 5" to "5
    // of 5", or reads "0 of 5" when nothing is selected.
    CounterField->setText(std::to_string(ItemsPane->selIndex() + 1) + " of " + std::to_string(ItemsPane->count()));
}

void ReaderWindow::takeFocus()
{
    windowActivated();
    if (Viewing)
        ArticlePane->setFocus();
    else
        ItemsPane->setFocus();
    // Runs last so that changes windowActivated makes to GrayedCommands show in the menu at once.
    refreshMenu();
}

void ReaderWindow::focusInEvent(QFocusEvent* event)
{
    MdiChild::focusInEvent(event);
    takeFocus();
}

void ReaderWindow::showEvent(QShowEvent* event)
{
    MdiChild::showEvent(event);
    if (m_activationHooked)
        return;
    // A window can be shown many times. Without this flag each showing would add another
    // connection and takeFocus would run several times per activation.
    m_activationHooked = true;
    // Activation of this window's MDI window stands for the focus it gets.
    if (QMdiArea* area = frame().clientArea()) {
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
            if (window && window == parentWidget())
                takeFocus();
        });
        // The window may have been activated before the connection was made, and that signal does
        // not come again.
        if (area->activeSubWindow() && area->activeSubWindow() == parentWidget())
            takeFocus();
    }
}
