/*
 * Translates the reader's list options into control style bits before the base list box is
 * constructed, and keeps the column count, selection mode and name for later queries. The style is
 * settled at construction; no method here changes it.
 */
#include "ui/reader_list_box.h"

#include "framework/text_codec.h"

namespace {

unsigned listStyle(int columns, bool multiSelect, ReaderListBox::Sorting sorting, ReaderListBox::TabStops tabStops)
{
    unsigned style = ControlStyle::VerticalScroll;
    if (sorting == ReaderListBox::Sorting::Sorted)
        style |= ControlStyle::Sorted;
    // One column keeps the plain vertical list; two or more add the multi-column style.
    if (columns > 1)
        style |= ControlStyle::MultiColumn;
    if (multiSelect)
        style |= ControlStyle::ExtendedSelection;
    if (tabStops == ReaderListBox::TabStops::On)
        style |= ControlStyle::TabStops;
    return style;
}

} // namespace

ReaderListBox::ReaderListBox(QWidget* parent, MessageTable* owner, int id, std::string_view name, int columns,
    bool multiSelect, Sorting sorting, TabStops tabStops)
    : ListBox(parent, owner, id, listStyle(columns, multiSelect, sorting, tabStops), columns)
    , m_columns(int16_t(columns))
    , m_multiSelect(multiSelect)
    , m_name(name)
{
    setWindowTitle(displayText(name));
    setObjectName(displayText(name));
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
}

std::optional<std::vector<int>> ReaderListBox::GetSelIndexes() const
{
    // The empty optional means the list has no extended selection at all, which callers can tell
    // from an empty vector, where nothing is selected.
    if (!m_multiSelect)
        return std::nullopt;
    return selectedStringIndexes();
}
