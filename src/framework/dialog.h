#pragma once
// A dialog built from a template in dialog units, modal (execute) or modeless
// (create). Buttons 1 and 2 are Ok and Cancel: Ok asks canClose first.
#include <QDialog>
#include <map>
#include <string>
#include <string_view>

#include "framework/message_table.h"
#include "framework/resource.h"

class Edit;
class ListBox;
class StaticText;
class CheckBox;
class ComboBox;

class Dialog : public QDialog, public MessageTable {
    Q_OBJECT
public:
    // A template name that is not found gives an empty dialog; isValid tells.
    Dialog(QWidget* parent, std::string_view templateName);
    Dialog(QWidget* parent, const DialogTemplate& dialogTemplate);

    bool isValid() const { return m_valid; }
    // Runs the dialog modally; the id of the button that ended it (IDOK, IDCANCEL).
    int execute();
    // Shows the dialog modeless.
    void create();

    void setCaption(std::string_view caption);
    QWidget* control(int id) const;
    Edit* edit(int id) const;
    ListBox* listBox(int id) const;
    StaticText* staticText(int id) const;
    CheckBox* checkBox(int id) const;
    ComboBox* comboBox(int id) const;

    // Ends the dialog with the result (a modal one returns it from execute).
    void endDialog(int result);

protected:
    // Called once the controls exist and before the dialog first shows.
    virtual void setupWindow() { }
    // Asked before Ok ends the dialog.
    virtual bool canClose() { return true; }
    void reject() override; // Escape and the window's close button act as Cancel
    void showEvent(QShowEvent* event) override;

private:
    void build(const DialogTemplate& dialogTemplate);
    // A dialog larger than its screen's room scrolls its controls instead.
    void fitOnScreen();
    void scrollContents(const QSize& room);

    std::map<int, QWidget*> m_controls; // children, owned by Qt
    bool m_valid = false;
    bool m_setUp = false;
    bool m_scrolled = false;
};
