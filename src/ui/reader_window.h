#pragma once
// The window type the news and mail windows share: a status line at the top,
// an upper list and an items list one above the other, an article pane that
// replaces the two lists while an item is read, a row of buttons at the
// bottom and a counter after the last button.
#include <QRect>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/mdi_child.h"
#include "platform/collections/collection.h"
#include "resources/control_ids.h"

class ArticleViewer;
class PushButton;
class ReaderListBox;
class StaticText;

// Where WM_SIZE puts the children for a client area of width by height with
// `buttons` buttons.
struct ReaderLayout {
    int perRow = 1;
    int rows = 1;
    int listHeight = 0;
    int upperHeight = 0;
    QRect statusLine;
    QRect groupsPane;
    QRect itemsPane;
    QRect articlePane;
    std::vector<QRect> buttons;
    QRect counterField;
};
ReaderLayout readerLayout(int width, int height, int buttons);

class ReaderWindow : public MdiChild {
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 80;
    static constexpr int ButtonHeight = 20;
    static constexpr int StatusHeight = 16;

    ReaderWindow(MdiFrame& frame, std::string_view title);
    ~ReaderWindow() override;

    // The text goes on the status line under the panes.
    void showStatusText(std::string_view text) override;

    // The children belong to the window (Qt parent); these refer to them.
    ReaderListBox* GroupsPane;
    ReaderListBox* ItemsPane;
    ArticleViewer* ArticlePane;
    StaticText* StatusLine;
    StaticText* CounterField;
    Collection<PushButton*> ButtonBar;
    Collection<int16_t> GrayedCommands;
    bool Viewing = false;

    // The base type has no behaviour of its own for FillItems, GroupChanged,
    // OpenItem, ItemChanged and CycleFormat.
    virtual void FillItems(bool rescan);
    virtual void OpenGroup();
    virtual void GroupChanged();
    virtual void OpenItem();
    virtual void ItemChanged();
    virtual void NextItem();
    virtual void PrevItem();
    virtual void SetViewMode(bool viewing);
    // View mode with the article pane as it is: nothing is scanned or loaded
    // (an article shown by itself, not from the items pane).
    void showArticlePane();
    virtual void CycleFormat();

    // The buttons ">>", "<<", "View/list" and "Format".
    void nextButton();
    void prevButton();
    void viewButton();
    void formatButton();

    // The menu brought up to date for this window: everything enabled, then
    // GrayedCommands grayed. Runs whenever the window is activated.
    void refreshMenu();
    void layoutChildren(int width, int height);

protected:
    // The window has just been activated (or given the focus); runs before
    // the focus goes to the list or the pane.
    virtual void windowActivated() { }
    // Appended after the existing buttons, in creation order.
    PushButton* addButton(int id, std::string_view text);
    // The focus the lists' state calls for, once a busy dialog has gone.
    void focusAfterBusy();
    // After the items were listed: the first one selected and focused (and
    // ItemChanged run), or the focus on the groups when there are none.
    void selectFirstItem();
    // "<n> of <count>" for the selected item.
    void showItemCounter();
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void takeFocus();
    bool m_activationHooked = false;
};
