#pragma once
// The Setup dialog: the servers, their logins and encryption, and the user's
// name and address. It shows the settings and, on Ok, takes back every field
// that is not locked; a hint line explains the field with the focus.
#include <QMetaObject>
#include <string>

#include "framework/dialog.h"

class SetupDialog : public Dialog {
public:
    SetupDialog(QWidget* parent, std::string helpFile);
    // The focus moves on while the window goes; the hint line goes first.
    ~SetupDialog() override;

protected:
    void setupWindow() override;
    bool canClose() override;

private:
    // Focus on a control without a hint (a button) leaves the line as it was.
    void showHint(QWidget* focused);

    std::string m_helpFile;
    QMetaObject::Connection m_focusWatch;
};
