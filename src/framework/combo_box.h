#pragma once
// The drop-down list: a fixed list of choices, one of them shown, nothing
// typed. Choosing an entry notifies the owner with Notify::SelChange.
#include <QComboBox>
#include <string>
#include <string_view>

#include "framework/control.h"

class ComboBox : public QComboBox, public Control {
    Q_OBJECT
public:
    static constexpr int Error = -1; // CB_ERR

    ComboBox(QWidget* parent, MessageTable* owner, int id);

    // Adds the string at the end; returns its index.
    int addString(std::string_view text);
    int stringCount() const { return count(); }
    std::string stringAt(int index) const; // empty for an index out of range
    // The chosen index, or Error when nothing is shown.
    int selIndex() const;
    // Shows the entry without a notification to the owner; Error (or any
    // index out of range) shows none.
    void setSelIndex(int index);
};
