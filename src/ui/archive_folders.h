#pragma once
// What the news window's Archive command needs of the mail window: its
// folder store, its folder list and its folder chooser. The mail window
// implements this; without one, StoreArchiveFolders stands in.
#include <memory>
#include <string>

struct MailFolder;
class MailStore;
class QWidget;

class ArchiveFolders {
public:
    virtual ~ArchiveFolders() = default;
    // The store whose folders the articles go into; its folder list is
    // loaded.
    virtual MailStore& archiveStore() = 0;
    // A folder the archive created: the mail window lists its title.
    virtual void folderCreated(const std::string& title) = 0;
    // The folder chooser over the store's folders, modal over `parent`; the
    // chosen folder, or null when it did not end with a folder chosen.
    virtual MailFolder* chooseFolder(QWidget* parent) = 0;
    // Messages were added at the end of `folder`'s file.
    virtual void folderGrew(const MailFolder& folder) = 0;
};

// The folders of the mail directory in a store of its own, for a program
// without a mail window: no folder list to keep in step and no chooser (a
// No to "Create it?" then archives nothing).
class StoreArchiveFolders : public ArchiveFolders {
public:
    StoreArchiveFolders();
    ~StoreArchiveFolders() override;

    // The store opened on `mailDirectory` and its folders listed again.
    void open(const std::string& mailDirectory);

    MailStore& archiveStore() override { return *m_store; }
    void folderCreated(const std::string&) override { }
    MailFolder* chooseFolder(QWidget*) override { return nullptr; }
    void folderGrew(const MailFolder&) override { }

private:
    std::unique_ptr<MailStore> m_store;
};
