#pragma once
// The in-memory view of the mail directory: its folders, the index of the
// folder being viewed and the text of the message being read. Message text is
// never kept in the index; it is read from the folder file on demand.
//
// Every operation writes the folder files at once and closes every file it
// opened, whatever its outcome. Memory and rename failures are reported
// through reportError; other failures are only returned for the caller to
// word.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "mail/mail_folder.h"
#include "mail/mail_item.h"
#include "message/article_text.h"
#include "platform/collections/collection.h"

using FolderList = SortedCollection<std::unique_ptr<MailFolder>, std::string_view>;
using ItemList = SortedCollection<std::unique_ptr<MailItem>, int32_t, ItemCollectionLimit>;

class MailStore {
public:
    MailStore();
    ~MailStore();
    MailStore(const MailStore&) = delete;
    MailStore& operator=(const MailStore&) = delete;

    // The mail directory (ending in '/', used as it stands); empties
    // everything.
    void init(const std::string& mailDirectory);

    // Lists every "*.MFL" file of the mail directory as a folder.
    void loadFolders();
    // Index of the first folder whose title equals `title` (letters a-z
    // compared in upper case), or -1.
    int findFolder(std::string_view title) const;
    // A new folder file with a fresh "MAILxxxx.MFL" name and its title line.
    bool createFolder(std::string_view title);
    // Deletes the folder's file and then the folder; the selection is reset
    // in any case.
    bool deleteFolder(int index);
    // An index outside `folders` selects none. Empties items and text.
    void selectFolder(int index);

    // Rebuilds `items` from the current folder's file.
    bool scanFolder();
    // Rewrites the current folder without its deleted messages, in item
    // order. The old file is kept as ".MFB"; the folder file is replaced in
    // one rename of the complete new file. The items must be rescanned after
    // a successful compress (their offsets changed).
    bool compressFolder();

    // An index outside `items` selects none; text is cleared either way.
    void selectItem(int index);
    // Reads the current item into `text`.
    bool loadItem(bool fullHeaders);
    // Marks the message deleted in the file; the item leaves `items` only
    // once its separator has been rewritten.
    bool deleteItem(int index);
    // Copies the message (separator included) to `target`, which stays open
    // and belongs to the caller.
    bool copyItem(int index, FILE* target);
    // Appends the message to `folder`'s file; the source stays unchanged.
    bool copyItemTo(int index, const MailFolder& folder);
    // Appends one message read from `source` (which stays open) to the
    // current folder. On failure the folder file is cut back to its old
    // length, so it never holds a partial message.
    bool appendFile(FILE* source, std::string_view sender, std::string_view date);
    // Appends one message given as lines to `folder` (none: nothing to do),
    // with the same guarantee.
    bool appendLines(
        const Collection<std::string>& lines, std::string_view sender, std::string_view date, MailFolder* folder);
    // from TAB subject TAB date, cut to `width` characters; "" outside items.
    std::string itemLine(int index, int width) const;

    const std::string& mailDir() const { return m_mailDir; }
    const FolderList& folders() const { return m_folders; }
    const ItemList& items() const { return m_items; }
    MailFolder* currentFolder() const { return m_currentFolder; }
    MailItem* currentItem() const { return m_currentItem; }
    int currentFolderIndex() const { return m_currentFolderIndex; }
    int currentItemIndex() const { return m_currentItemIndex; }
    const ArticleText& text() const { return m_text; }
    ArticleText& text() { return m_text; }

    // The full path of a folder's file.
    std::string folderPath(const MailFolder& folder) const { return m_mailDir + folder.fileName; }

private:
    bool addItem(std::unique_ptr<MailItem> item);
    void resetSelection();
    void clearItems();
    void relocateCurrentFolder();
    void relocateCurrentItem();

    std::string m_mailDir;
    FolderList m_folders;
    MailFolder* m_currentFolder = nullptr;
    ItemList m_items;
    MailItem* m_currentItem = nullptr;
    ArticleText m_text;
    int m_currentFolderIndex = -1;
    int m_currentItemIndex = -1;
    // Whether the last scan listed every message the folder file holds
    // (nothing skipped for lack of memory, no unreadable lead-in, no read
    // error); a compress drops whatever is not listed, so it needs this.
    bool m_scanComplete = false;
};
