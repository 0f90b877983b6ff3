/*
 * Wraps Qt's list widget so that changes made through its string and selection methods stay
 * silent, while the user's selection changes, double clicks and Return reach the owner through
 * notifyOwner. Each item added here holds its string in two forms: the display text, which is
 * drawn and sorted by, and the original bytes, which stringAt and the searches use. A private
 * delegate draws items with tabs at the pixel positions in m_tabStops, which setTabStops fills.
 */
#include "framework/list_box.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "framework/dialog_units.h"
#include "framework/message_table.h"
#include "framework/text_codec.h"

namespace {

// Draws an item with its tab characters expanded to the list's tab stops.
class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(QObject* parent, const std::vector<int>& stops)
        : QStyledItemDelegate(parent)
        , m_stops(stops)
    {
    }

    // Items without a tab go to the base class unchanged. For the others the style first draws the
    // item with empty text, which gives the background and selection, and the parts between the
    // tabs are then written over it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem blank = option;
        initStyleOption(&blank, index);
        QString text = blank.text;
        if (!text.contains('\t')) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        blank.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &blank, painter, option.widget);
        painter->save();
        bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QRect rect = option.rect.adjusted(2, 0, 0, 0);
        int x = rect.left();
        const QStringList parts = text.split('\t');
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                int next = x + 8;
                // Takes the first stop to the right of the text drawn so far, or goes 8 pixels on
                // when none is left. With stops at 40 and 100 and a first part 50 wide, stop 40 is
                // already passed, so the second part starts at 100.
                for (int stop : m_stops) {
                    if (rect.left() + stop > x) {
                        next = rect.left() + stop;
                        break;
                    }
                }
                x = next;
            }
            QRect cell(x, rect.top(), rect.right() - x, rect.height());
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, parts[i]);
            x += option.fontMetrics.horizontalAdvance(parts[i]);
        }
        painter->restore();
    }

private:
    const std::vector<int>& m_stops; // the list box's own, which outlives the delegate
};

int compareNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// Each item keeps the bytes it was given: the display text cannot be turned
// back into them (a byte that is no UTF-8 shows as its Windows-1252 character,
// and the UTF-8 form of that character shows the same).
constexpr int BytesRole = Qt::UserRole + 1;

QListWidgetItem* makeItem(std::string_view bytes)
{
    auto* item = new QListWidgetItem(displayText(bytes));
    // The length is passed along, so zero bytes inside the string are kept.
    item->setData(BytesRole, QByteArray(bytes.data(), qsizetype(bytes.size())));
    return item;
}

// Folds only A to Z, so bytes outside ASCII must match exactly. An empty prefix matches every
// text.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(text[i]) != fold(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

ListBox::ListBox(QWidget* parent, MessageTable* owner, int id, unsigned style, int columns)
    : QListWidget(parent)
    , Control(owner, id)
    , m_sorted(style & ControlStyle::Sorted)
    , m_extended(style & ControlStyle::ExtendedSelection)
    , m_columns(columns > 1 ? columns : 1)
{
    setSelectionMode(m_extended ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    if (m_columns > 1 || (style & ControlStyle::MultiColumn)) {
        setFlow(QListView::TopToBottom);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
    }
    // The delegate refers to m_tabStops itself, so new stops need only a repaint.
    setItemDelegate(new TabStopDelegate(this, m_tabStops));
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { notifyOwner(Notify::SelChange); });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { notifyOwner(Notify::DoubleClick); });
}

int ListBox::addString(std::string_view text)
{
    if (count() >= m_limit)
        return ErrorSpace;
    QString display = displayText(text);
    int index = count();
    if (m_sorted) {
        // Binary search for the first item that sorts after the new one, so a string lands behind
        // its equals. Adding "b" to a, B, c: middle 1 is B, which is equal, so low becomes 2;
        // middle 2 is c, so high becomes 2, and "b" goes to index 2.
        int low = 0, high = count();
        while (low < high) {
            int middle = (low + high) / 2;
            if (compareNoCase(item(middle)->text(), display) <= 0)
                low = middle + 1;
            else
                high = middle;
        }
        index = low;
    }
    // Blocks only the list's own signals until the return, so the owner hears nothing; the model's
    // signals still reach the view, which keeps itself up to date.
    QSignalBlocker quiet(this);
    insertItem(index, makeItem(text));
    return index;
}

int ListBox::insertString(int index, std::string_view text)
{
    if (count() >= m_limit)
        return ErrorSpace;
    // An index out of range means the end. A sorted list gets the string at the given place too,
    // though the search in addString counts on the items being in order.
    if (index < 0 || index > count())
        index = count();
    QSignalBlocker quiet(this);
    insertItem(index, makeItem(text));
    return index;
}

int ListBox::deleteString(int index)
{
    if (index < 0 || index >= count())
        return Error;
    QSignalBlocker quiet(this);
    // takeItem gives up ownership of the item, so it has to be deleted here.
    delete takeItem(index);
    return count();
}

void ListBox::clearStrings()
{
    QSignalBlocker quiet(this);
    clear();
}

std::string ListBox::stringAt(int index) const
{
    if (index < 0 || index >= count())
        return {};
    QVariant bytes = item(index)->data(BytesRole);
    if (!bytes.isValid())
        return bytesFromDisplay(item(index)->text()); // an item not added through this class
    QByteArray kept = bytes.toByteArray();
    return std::string(kept.constData(), size_t(kept.size()));
}

int ListBox::indexOfString(std::string_view text) const
{
    for (int i = 0; i < count(); ++i) {
        if (stringAt(i) == text)
            return i;
    }
    return -1;
}

int ListBox::selectString(std::string_view prefix)
{
    for (int i = 0; i < count(); ++i) {
        if (startsWithNoCase(stringAt(i), prefix)) {
            setSelIndex(i);
            return i;
        }
    }
    return Error;
}

int ListBox::selIndex() const
{
    // With extended selection the current row is the caret, which may sit on an item that is not
    // selected.
    if (m_extended)
        return count() ? currentRow() : -1;
    const QList<QListWidgetItem*> chosen = selectedItems();
    return chosen.isEmpty() ? -1 : row(chosen.first());
}

void ListBox::setSelIndex(int index)
{
    QSignalBlocker quiet(this);
    if (m_extended) {
        if (count() == 0)
            return;
        clearSelection();
        if (index >= 0 && index < count()) {
            // NoUpdate moves the caret without touching the selection, and the item is then
            // selected by itself. An index out of range only clears the selection and leaves the
            // caret where it was.
            setCurrentRow(index, QItemSelectionModel::NoUpdate);
            item(index)->setSelected(true);
        }
        return;
    }
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(index));
}

std::vector<int> ListBox::selectedStringIndexes() const
{
    std::vector<int> indexes;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isSelected())
            indexes.push_back(i);
    }
    return indexes;
}

void ListBox::setTabStops(std::vector<int> dialogUnits)
{
    m_tabStops.clear();
    // The pixels are worked out from the font of this moment, so a later font change needs another
    // call.
    DialogUnits units(font());
    for (int stop : dialogUnits)
        m_tabStops.push_back(units.x(stop));
    viewport()->update();
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    // Return acts as a double click and is not passed to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        notifyOwner(Notify::DoubleClick);
        return;
    }
    QListWidget::keyPressEvent(event);
}

void ListBox::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // Dividing rounds down, so the columns fit the viewport: 302 pixels and 3 columns give cells
    // 100 wide, with 2 pixels left over.
    if (m_columns > 1 && viewport()->width() > 0)
        setGridSize(QSize(viewport()->width() / m_columns, fontMetrics().height() + 2));
}
