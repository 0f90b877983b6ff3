#pragma once
// The list box with the semantics the program relies on: sorted insertion by
// addString, selection set without notification, extended selection, tab
// stops in dialog units and several columns.
#include <QListWidget>
#include <string>
#include <string_view>
#include <vector>

#include "framework/control.h"
#include "framework/resource.h"
#include "platform/collections/collection.h"

class ListBox : public QListWidget, public Control {
    Q_OBJECT
public:
    static constexpr int Error = -1; // LB_ERR
    static constexpr int ErrorSpace = -2; // LB_ERRSPACE: the list is full

    // style: ControlStyle::Sorted, ExtendedSelection, MultiColumn, TabStops.
    ListBox(QWidget* parent, MessageTable* owner, int id, unsigned style, int columns = 1);

    // With the sorted style the string goes to its place in order (letters
    // compared without regard to case), else to the end. Returns its index.
    int addString(std::string_view text);
    int insertString(int index, std::string_view text); // index -1: at the end
    int deleteString(int index); // remaining count, or Error
    void clearStrings();
    int stringCount() const { return count(); }
    // The exact bytes the string was added with.
    std::string stringAt(int index) const;
    // The first string whose bytes begin with prefix (ASCII letters without
    // regard to case), selected; or Error.
    int selectString(std::string_view prefix);
    // The first string that is exactly these bytes, or -1 (a prefix search
    // could stop at a longer name that sorts first without regard to case).
    int indexOfString(std::string_view text) const;

    // Single selection: the selected index or -1. Extended: the caret index.
    int selIndex() const;
    // Sets the selection without a notification to the owner.
    void setSelIndex(int index);
    std::vector<int> selectedStringIndexes() const; // ascending (GetSelIndexes)
    bool isExtendedSelection() const { return m_extended; }

    void setTabStops(std::vector<int> dialogUnits);
    // Tests stand in for the window system's memory limit with this.
    void setStringLimit(int limit) { m_limit = limit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_sorted;
    bool m_extended;
    int m_columns;
    // The window system's list held 32,767 strings; here a list has room for
    // the largest collection it may show, a server's full group list.
    int m_limit = GroupCollectionLimit;
    std::vector<int> m_tabStops; // pixels
};
