#pragma once
// The folder chooser of the Move command and of archiving: every folder of
// the store by title, in the store's order, so that row i is folder i.
#include <functional>
#include <string_view>

#include "framework/dialog.h"
#include "mail/mail_store.h"
#include "resources/control_ids.h"

class MoveDialog : public Dialog {
    Q_OBJECT
public:
    // `result` is the caller's folder variable, set to none here and to the
    // chosen folder on Ok. `folders` is the store's list, not owned; it may
    // grow while the dialog is open. `createFolder` runs the window's Insert
    // Folder command for the Create button (empty: Create does nothing).
    MoveDialog(QWidget* parent, std::string_view templateName, MailFolder*& result, const FolderList& folders,
        std::function<void()> createFolder);

protected:
    void setupWindow() override;
    bool canClose() override;

private:
    void fillList();

    MailFolder*& m_result;
    const FolderList& m_folders;
    std::function<void()> m_createFolder;
};
