/*
 * Lists the store's folders and, on Ok or a double click, turns the selected row back into a
 * folder pointer written to the caller's variable.
 */
#include "ui/move_dialog.h"

#include "framework/list_box.h"

MoveDialog::MoveDialog(QWidget* parent, std::string_view templateName, MailFolder*& result, const FolderList& folders,
    std::function<void()> createFolder)
    : Dialog(parent, templateName)
    , m_result(result)
    , m_folders(folders)
    , m_createFolder(std::move(createFolder))
{
    m_result = nullptr;
    onNotify(MoveControl::FolderList, Notify::DoubleClick, [this] {
        if (canClose())
            endDialog(IDOK);
    });
    onNotify(MoveControl::Create, Notify::Clicked, [this] {
        if (m_createFolder)
            m_createFolder();
        // Filled anew from the store's list, so rows and folder indexes match again wherever the
        // new folder was placed.
        fillList();
    });
}

void MoveDialog::setupWindow()
{
    fillList();
}

void MoveDialog::fillList()
{
    ListBox* list = listBox(MoveControl::FolderList);
    list->clearStrings();
    for (const auto& folder : m_folders)
        list->addString(folder->title);
}

// Without a row that names a folder the dialog stays open.
bool MoveDialog::canClose()
{
    const int index = listBox(MoveControl::FolderList)->selIndex();
    if (index < 0 || index >= m_folders.count())
        return false;
    m_result = m_folders.at(index).get();
    return true;
}
