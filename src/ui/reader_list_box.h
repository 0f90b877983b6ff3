#pragma once
// The two lists of a reader window (groups or folders above, items below).
// Return acts as a double-click, a selection set by the program does not
// notify the parent, and the column width follows the width of the control.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/list_box.h"

class ReaderListBox : public ListBox {
    Q_OBJECT
public:
    enum class Sorting { Sorted, Unsorted };
    enum class TabStops { Off, On };

    // The name becomes the control's (unshown) title. Position and size come
    // from the parent's layout.
    ReaderListBox(QWidget* parent, MessageTable* owner, int id, std::string_view name, int columns, bool multiSelect,
        Sorting sorting = Sorting::Sorted, TabStops tabStops = TabStops::Off);

    int16_t columns() const { return m_columns; }
    bool multiSelect() const { return m_multiSelect; }
    const std::string& name() const { return m_name; }

    void SetSelIndex(int index) { setSelIndex(index); }
    // The selected indexes in ascending order; nothing for a list without
    // extended selection.
    std::optional<std::vector<int>> GetSelIndexes() const;

private:
    int16_t m_columns;
    bool m_multiSelect;
    std::string m_name;
};
