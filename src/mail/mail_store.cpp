#include "mail/mail_store.h"

#include "mail/folder_format.h"
#include "mail/folder_reader.h"
#include "mail/folder_scanner.h"
#include "mail/folder_sync.h"
#include "mail/message_copy.h"
#include "mail/message_loader.h"
#include "mime/encoded_words.h"
#include "net/date_text.h"
#include "net/user_feedback.h"
#include "platform/collections/low_memory.h"
#include "platform/files/directory_search.h"
#include "platform/files/file_handle.h"
#include "platform/files/host_path.h"
#include "platform/files/replace_file.h"
#include "text/fileutil.h"
#include "text/textutil.h"
#include "text/utf8_lines.h"

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t ScanBufferSize = 8192;
constexpr size_t TitleLimit = 80;
constexpr size_t CompressBlockSize = 1 << 20;
// How much of one stored line a loaded message keeps.
constexpr size_t MaxMessageLine = 1 << 20;

bool writeText(FILE* file, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

bool writeLine(FILE* file, std::string_view line)
{
    if (line.size() > MaxText)
        line = line.substr(0, MaxText);
    return std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fwrite("\r\n", 1, 2, file) == 2;
}

// A folder file opened to take one more message at its end.
struct FolderAppend {
    FileHandle file;
    // The file's length before the append: what a failed append cuts it
    // back to.
    int64_t oldLength = -1;
    // Where the new message's separator goes; -1 when the file could not be
    // prepared.
    int64_t offset = -1;
    // The separator the message gets once it is complete (sealAppend).
    std::string separator;
};

// Writes the new message's separator in its deleted form: until sealAppend
// writes the real one, a message cut off by a crash or a kill is a deleted
// message to every scan, never a partial one, and a compress drops it.
bool writePendingSeparator(FolderAppend& append, std::string_view separatorText)
{
    append.separator = std::string(separatorText.substr(0, MaxText));
    std::string pending = append.separator;
    markSeparatorDeleted(pending);
    return writeLine(append.file.get(), pending);
}

// Makes a written message visible: the message's bytes reach the disk, then
// its real separator goes over the pending one, then that reaches the disk
// too (the one sync the folder sync hook sees). Until then the message is
// deleted.
bool sealAppend(const FolderAppend& append)
{
    FILE* file = append.file.get();
    if (std::fflush(file) != 0 || std::ferror(file) || ::fsync(fileno(file)) != 0)
        return false;
    // An append-mode descriptor would put the bytes at the end.
    int fd = fileno(file);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0)
        return false;
    const std::string& separator = append.separator;
    bool written = ::pwrite(fd, separator.data(), separator.size(), off_t(append.offset)) == ssize_t(separator.size());
    bool restored = ::fcntl(fd, F_SETFL, flags) == 0;
    return written && restored && syncFolderFile(file);
}

// Opens the folder file for appending. A last line without a line end (a file
// written by hand or by another program) gets CR LF first, or the new
// separator would run on in that line and the message would be lost to every
// scan.
FolderAppend beginAppend(const std::string& path)
{
    FolderAppend append;
    append.file.reset(openPrivateFile(path, "a+b"));
    FILE* file = append.file.get();
    if (!file || fseeko(file, 0, SEEK_END) != 0)
        return append;
    append.oldLength = int64_t(ftello(file));
    if (append.oldLength < 0)
        return append;
    // What the last line still needs: CR LF, or only the LF after a CR (a
    // write cut between the two, or a file with lone CR line ends). A lone CR
    // is a line end to our reader, but not to a program that reads lines by
    // their LF, which would see the new separator inside the old last line.
    std::string_view lineEnd;
    if (append.oldLength > 0) {
        if (fseeko(file, -1, SEEK_END) != 0)
            return append;
        int last = std::fgetc(file);
        if (last == EOF)
            return append;
        lineEnd = last == '\n' ? "" : last == '\r' ? "\n" : "\r\n";
        // A write after a read needs a positioning call in between.
        if (fseeko(file, 0, SEEK_END) != 0)
            return append;
    }
    if (std::fwrite(lineEnd.data(), 1, lineEnd.size(), file) != lineEnd.size())
        return append;
    append.offset = append.oldLength + int64_t(lineEnd.size());
    return append;
}

// Closes an appending stream; when the append failed (or the close does), the
// file is cut back to its old length so that no partial message stays
// behind.
bool finishAppend(FolderAppend& append, const std::string& path, bool ok)
{
    ok = closeFile(append.file) && ok;
    if (!ok && append.oldLength >= 0)
        (void)::truncate(hostPath(path).c_str(), off_t(append.oldLength));
    return ok;
}

bool copyFileBytes(const std::string& from, const std::string& to)
{
    FileHandle in(openFile(from, "rb"));
    if (!in)
        return false;
    FileHandle out(openPrivateFile(to, "wb"));
    if (!out)
        return false;
    char block[65536];
    bool ok = true;
    size_t got;
    while (ok && (got = std::fread(block, 1, sizeof block, in.get())) > 0)
        ok = std::fwrite(block, 1, got, out.get()) == got;
    ok = ok && !std::ferror(in.get());
    return closeFile(out) && ok;
}

std::string withoutExtension(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

uint16_t randomWord()
{
    static std::mt19937 generator { std::random_device {}() };
    return uint16_t(std::uniform_int_distribution<int>(0, 65534)(generator));
}

// The item's texts from one header line of an appended message: the whole
// line stands for the value until the next scan stores the values alone.
void noteHeaderLine(const std::string& line, MailItem& item)
{
    std::string key = lowerCase(firstWord(line));
    if (key == "from:")
        item.from = line;
    else if (key == "subject:")
        item.subject = line;
    else if (key == "date:")
        item.date = line;
}

// Appends the message at `offset` to `out`, line by line in the stored form.
bool copyMessage(FolderReader& reader, int64_t offset, std::string& out)
{
    if (!reader.seek(offset))
        return false;
    MessageCopy copy(out);
    std::string line;
    do {
        if (!reader.readLine(line))
            return false;
    } while (copy.feed(line, reader.atEnd()));
    return !reader.failed();
}

} // namespace

MailStore::MailStore()
    : m_folders([](const std::unique_ptr<MailFolder>& folder) { return std::string_view(folder->title); },
        [](const std::string_view& a, const std::string_view& b) { return compareTitles(a, b); }, 0, 256, true)
    , m_items([](const std::unique_ptr<MailItem>& item) { return item->dateValue; },
          [](const int32_t& a, const int32_t& b) { return a < b ? -1 : (a > b ? 1 : 0); }, 0, 256, true)
{
}

MailStore::~MailStore() = default;

void MailStore::init(const std::string& mailDirectory)
{
    m_mailDir = mailDirectory;
    m_currentFolder = nullptr;
    m_currentFolderIndex = -1;
    m_folders.clear();
    resetSelection();
}

void MailStore::resetSelection()
{
    clearItems();
    m_text.clear();
}

void MailStore::clearItems()
{
    m_currentItem = nullptr;
    m_currentItemIndex = -1;
    m_items.clear();
    m_scanComplete = false;
}

void MailStore::relocateCurrentFolder()
{
    m_currentFolderIndex = -1;
    for (int i = 0; i < m_folders.count(); ++i)
        if (m_folders.at(i).get() == m_currentFolder)
            m_currentFolderIndex = i;
    if (m_currentFolderIndex < 0)
        m_currentFolder = nullptr;
}

void MailStore::relocateCurrentItem()
{
    m_currentItemIndex = -1;
    for (int i = 0; i < m_items.count(); ++i)
        if (m_items.at(i).get() == m_currentItem)
            m_currentItemIndex = i;
    if (m_currentItemIndex < 0)
        m_currentItem = nullptr;
}

void MailStore::loadFolders()
{
    m_currentFolder = nullptr;
    m_currentFolderIndex = -1;
    m_folders.clear();
    resetSelection();

    bool outOfMemory = false;
    SearchEntry entry;
    for (int found = findFirstFile(m_mailDir + "*" + std::string(FolderExtension), 0, entry); found == SearchFound;
         found = findNextFile(entry)) {
        std::string title = "[" + entry.name + "]";
        if (FileHandle file { openFile(m_mailDir + entry.name, "rb") }) {
            FolderReader reader(file.get());
            std::string line;
            if (reader.readLine(line))
                title = folderTitle(line, entry.name);
        }
        if (outOfMemory)
            continue;
        auto folder = std::make_unique<MailFolder>(MailFolder { title, entry.name, 0 });
        if (!m_folders.insert(std::move(folder))) {
            m_folders.takeOverflow();
            outOfMemory = true;
        } else if (reserveInUse()) {
            outOfMemory = true;
        }
    }
    if (outOfMemory)
        reportError("Memory low - unable to load all folders");
}

int MailStore::findFolder(std::string_view title) const
{
    return m_folders.indexOfKey(title);
}

bool MailStore::createFolder(std::string_view title)
{
    std::string shortTitle = bounded(title, TitleLimit);
    std::string name;
    // 65,535 names: give up only when practically all of them are taken.
    for (int attempt = 0;; ++attempt) {
        if (attempt == 1000000)
            return false;
        name = "MAIL" + fourHexDigits(randomWord()) + std::string(FolderExtension);
        if (!fileExists(m_mailDir + name))
            break;
    }
    {
        // A title line that fails to be written shows at the next listing.
        FileHandle file(openPrivateFile(m_mailDir + name, "wb"));
        if (!file)
            return false;
        (void)writeLine(file.get(), titleLine(shortTitle));
    }

    auto folder = std::make_unique<MailFolder>(MailFolder { shortTitle, name, 0 });
    MailFolder* added = folder.get();
    int where = -1;
    if (!m_folders.insert(std::move(folder), &where)) {
        m_folders.takeOverflow();
        reportError("Low memory - unable to create folder");
        return false;
    }
    if (reserveInUse()) {
        for (int i = 0; i < m_folders.count(); ++i)
            if (m_folders.at(i).get() == added) {
                m_folders.removeAt(i);
                break;
            }
        relocateCurrentFolder();
        reportError("Low memory - unable to create folder");
        return false;
    }
    relocateCurrentFolder();
    return true;
}

bool MailStore::deleteFolder(int index)
{
    if (index < 0 || index >= m_folders.count())
        return false;
    m_currentFolder = nullptr;
    m_currentFolderIndex = -1;
    resetSelection();
    if (!deleteFile(folderPath(*m_folders.at(index))))
        return false;
    m_folders.removeAt(index);
    return true;
}

void MailStore::selectFolder(int index)
{
    if (index >= 0 && index < m_folders.count()) {
        m_currentFolder = m_folders.at(index).get();
        m_currentFolderIndex = index;
    } else {
        m_currentFolder = nullptr;
        m_currentFolderIndex = -1;
    }
    resetSelection();
}

bool MailStore::addItem(std::unique_ptr<MailItem> item)
{
    item->dateValue = int32_t(parseDateText(item->date));
    MailItem* added = item.get();
    if (!m_items.insert(std::move(item))) {
        m_items.takeOverflow();
        return false;
    }
    if (reserveInUse()) {
        for (int i = m_items.count() - 1; i >= 0; --i)
            if (m_items.at(i).get() == added) {
                m_items.removeAt(i);
                break;
            }
        return false;
    }
    return true;
}

bool MailStore::scanFolder()
{
    if (!m_currentFolder)
        return true;
    clearItems();
    FileHandle file(openFile(folderPath(*m_currentFolder), "rb"));
    if (!file)
        return false;
    FolderReader reader(file.get(), ScanBufferSize);

    m_currentFolder->deletedCount = 0;
    setProgress("Scanning");
    FolderScanner scanner;
    bool ok = true;
    bool outOfMemory = false;
    std::string line;
    // Listed in file order and sorted once at the end: put in place one by
    // one, each message would move every item of its date or later, and a
    // folder whose messages share a date (or have none) took seconds.
    std::vector<std::unique_ptr<MailItem>> scanned;
    while (!scanner.done()) {
        const int64_t position = reader.position();
        ok = reader.readLine(line, scanner.lineLimit());
        // A read error also looks like the end of the file to atEnd.
        const bool last = reader.atEnd();
        if (!ok || (last && reader.failed())) {
            ok = false;
            break;
        }
        const FolderScanner::Step step = scanner.feed(line, position, last);
        if (step.rereadWhole && !reader.seek(position)) {
            ok = false;
            break;
        }
        if (!step.message)
            continue;
        const ScannedMessage& message = scanner.message();
        if (message.deleted) {
            ++m_currentFolder->deletedCount;
        } else if (!outOfMemory) {
            auto item = std::make_unique<MailItem>();
            item->from = message.from;
            item->subject = message.subject;
            item->date = message.date;
            item->offset = int32_t(message.offset);
            item->dateValue = int32_t(parseDateText(item->date));
            const bool full = scanned.size() >= size_t(ItemList::limit);
            if (!full)
                scanned.push_back(std::move(item));
            // Reported once: a box for every further message of a large
            // folder would keep the user clicking for thousands of boxes.
            if (full || reserveInUse()) {
                if (!full)
                    scanned.pop_back();
                outOfMemory = true;
                reportError("Memory is low - unable to fully scan folder");
            }
        }
        stepProgress();
    }
    // Date order, and among equal dates the later message first, as putting
    // each before the equal ones already listed would give.
    std::reverse(scanned.begin(), scanned.end());
    auto byDate = [](const std::unique_ptr<MailItem>& a, const std::unique_ptr<MailItem>& b) {
        return a->dateValue < b->dateValue;
    };
    std::stable_sort(scanned.begin(), scanned.end(), byDate);
    m_items.mergeSorted(std::move(scanned), byDate);
    // A compress drops whatever the scan did not list: content before the
    // first separator, or the rest after a read error.
    m_scanComplete = ok && !outOfMemory && scanner.sawWholeFile();

    clearProgress();
    bool closed = closeFile(file);
    return ok && closed;
}

bool MailStore::compressFolder()
{
    if (!m_currentFolder)
        return true;
    // A compress keeps only what the scan listed; when the scan could not
    // list every message, rewriting the file would lose the rest.
    if (!scanFolder() || !m_scanComplete)
        return false;
    setProgress("Compressing mail folder");

    const std::string path = folderPath(*m_currentFolder);
    const std::string base = m_mailDir + withoutExtension(m_currentFolder->fileName);
    struct stat info { };
    mode_t mode = ::stat(hostPath(path).c_str(), &info) == 0 ? mode_t(info.st_mode & 07777) : mode_t(0600);

    ReplacementFile replacement(path);
    if (!replacement.open(mode)) {
        clearProgress();
        return false;
    }
    FILE* out = replacement.stream();
    bool ok = writeLine(out, titleLine(m_currentFolder->title));
    FileHandle source(openFile(path, "rb"));
    if (!source) {
        ok = false;
    } else {
        FolderReader reader(source.get(), ScanBufferSize);
        // Messages are gathered into blocks so the new file is written in
        // large pieces.
        std::string block;
        block.reserve(CompressBlockSize + 4096);
        for (int i = 0; ok && i < m_items.count(); ++i) {
            stepProgress();
            ok = copyMessage(reader, m_items.at(i)->offset, block);
            if (ok && block.size() >= CompressBlockSize) {
                ok = writeText(out, block);
                block.clear();
            }
        }
        ok = ok && writeText(out, block);
    }
    ok = ok && std::fflush(out) == 0 && !std::ferror(out);
    if (!ok) {
        replacement.abandon();
        clearProgress();
        return false;
    }

    // The backup is a second name for the old file, made before the new file
    // takes the folder's name in one rename: at no moment is the folder
    // missing.
    const std::string backup = base + std::string(BackupExtension);
    deleteFile(backup);
    if (::link(hostPath(path).c_str(), hostPath(backup).c_str()) != 0)
        (void)copyFileBytes(path, backup);

    if (!replacement.commit()) {
        reportError("unable to rename mail folder");
        clearProgress();
        return false;
    }
    clearProgress();
    return true;
}

void MailStore::selectItem(int index)
{
    if (!m_currentFolder)
        return;
    if (index >= 0 && index < m_items.count()) {
        m_currentItem = m_items.at(index).get();
        m_currentItemIndex = index;
    } else {
        m_currentItem = nullptr;
        m_currentItemIndex = -1;
    }
    m_text.clear();
}

bool MailStore::loadItem(bool fullHeaders)
{
    if (!m_currentFolder || !m_currentItem)
        return false;
    FileHandle file(openFile(folderPath(*m_currentFolder), "rb"));
    if (!file)
        return false;
    FolderReader reader(file.get());
    std::string line;
    if (!reader.seek(m_currentItem->offset) || !reader.readLine(line))
        return false;
    m_text.clear();
    MessageLoader loader(m_text, fullHeaders ? Headers::Full : Headers::Short);
    bool ok = true;
    do {
        // Whole lines: a MIME body line longer than a display line (8-bit
        // text, a quoted-printable paragraph) is decoded in full.
        if (!reader.readLine(line, MaxMessageLine)) {
            ok = false;
            break;
        }
    } while (loader.feed(line, reader.atEnd()));
    loader.finish();
    ok = ok && !reader.failed();
    bool overflowed = m_text.takeOverflow();
    if (reserveInUse() || overflowed)
        reportError("Low memory - Article truncated");
    return ok;
}

bool MailStore::deleteItem(int index)
{
    if (index < 0 || index >= m_items.count() || !m_currentFolder)
        return false;
    const int64_t offset = m_items.at(index)->offset;
    FileHandle handle(openPrivateFile(folderPath(*m_currentFolder), "r+b"));
    FILE* file = handle.get();
    if (!file)
        return false;
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::string bytes(MaxText, '\0');
    bool ok = fseeko(file, off_t(offset), SEEK_SET) == 0;
    size_t got = ok ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
    bytes.resize(got);
    // Write only over a separator: an offset that no longer points at one
    // (the file changed behind the store's back) must not damage a message.
    ok = ok && !std::ferror(file) && isSeparator(bytes);
    size_t length = ok ? markSeparatorDeleted(bytes) : 0;
    // "From " alone leaves nothing to mark: the message could not be deleted.
    ok = ok && length > 5;
    if (ok) {
        ok = fseeko(file, off_t(offset), SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, length, file) == length;
    }
    ok = closeFile(handle) && ok;
    if (!ok)
        return false;

    // Only now that the file says so does the item leave the list.
    MailItem* removed = m_items.at(index).get();
    if (m_currentItem == removed)
        m_currentItem = nullptr;
    m_items.removeAt(index);
    relocateCurrentItem();
    return true;
}

bool MailStore::copyItem(int index, FILE* target)
{
    if (index < 0 || index >= m_items.count() || !m_currentFolder || !target)
        return false;
    FileHandle file(openFile(folderPath(*m_currentFolder), "rb"));
    if (!file)
        return false;
    FolderReader reader(file.get());
    std::string message;
    return copyMessage(reader, m_items.at(index)->offset, message) && writeText(target, message);
}

bool MailStore::copyItemTo(int index, const MailFolder& folder)
{
    const std::string path = folderPath(folder);
    FolderAppend append = beginAppend(path);
    if (!append.file)
        return false;
    bool ok = append.offset >= 0 && index >= 0 && index < m_items.count() && m_currentFolder;
    std::string message;
    if (ok) {
        FileHandle file(openFile(folderPath(*m_currentFolder), "rb"));
        ok = file != nullptr;
        if (file) {
            FolderReader reader(file.get());
            ok = copyMessage(reader, m_items.at(index)->offset, message);
        }
    }
    // The separator line, then the rest as it stands.
    size_t separatorEnd = message.find("\r\n");
    ok = ok && separatorEnd != std::string::npos
        && writePendingSeparator(append, std::string_view(message).substr(0, separatorEnd))
        && writeText(append.file.get(), message.substr(separatorEnd + 2));
    // Sealed and synced: a move deletes the source message next.
    ok = ok && sealAppend(append);
    return finishAppend(append, path, ok);
}

bool MailStore::appendFile(FILE* source, std::string_view sender, std::string_view date)
{
    if (!m_currentFolder)
        return true;
    const std::string path = folderPath(*m_currentFolder);
    FolderAppend append = beginAppend(path);
    if (!append.file)
        return false;
    FILE* file = append.file.get();
    bool ok = append.offset >= 0 && source && writePendingSeparator(append, separatorLine(sender, date));

    auto item = std::make_unique<MailItem>();
    item->from = std::string(sender);
    item->date = std::string(date);
    item->offset = int32_t(append.offset);
    if (ok) {
        FolderReader reader(source);
        std::string line;
        bool headerEndedEmpty = false;
        while (ok && !reader.atEnd()) {
            if (!reader.readLine(line)) {
                ok = false;
                break;
            }
            noteHeaderLine(line, *item);
            // Quoted in the header too: an unquoted "From " line would split
            // the message at the next scan.
            ok = writeLine(file, quotedBodyLine(line));
            if (line.empty()) {
                headerEndedEmpty = true;
                break;
            }
        }
        while (ok && headerEndedEmpty && !reader.atEnd()) {
            if (!reader.readLine(line))
                ok = false;
            else
                ok = writeLine(file, quotedBodyLine(line));
        }
        // A read error also ends the loops above as if the source had ended.
        // The message must be on disk before the caller acts on it (a fetch
        // then deletes the server's copy).
        ok = ok && !reader.failed() && sealAppend(append);
    }
    if (!ok)
        return finishAppend(append, path, false);

    // The message is complete in the file; a full list only leaves it out
    // of the items until the next scan.
    bool added = addItem(std::move(item));
    if (!added)
        reportError("Memory low - unable to add mail item");
    bool closed = closeFile(append.file);
    relocateCurrentItem();
    return added && closed;
}

bool MailStore::appendLines(
    const Collection<std::string>& lines, std::string_view sender, std::string_view date, MailFolder* folder)
{
    if (!folder)
        return true;
    const std::string path = folderPath(*folder);
    FolderAppend append = beginAppend(path);
    if (!append.file)
        return false;
    FILE* file = append.file.get();
    bool ok = append.offset >= 0 && writePendingSeparator(append, separatorLine(sender, date));

    auto item = std::make_unique<MailItem>();
    item->from = std::string(sender);
    item->date = std::string(date);
    item->offset = int32_t(append.offset);
    bool inHeader = true;
    for (int i = 0; ok && i < lines.count(); ++i) {
        const std::string& line = lines.at(i);
        if (inHeader)
            noteHeaderLine(line, *item);
        ok = writeLine(file, quotedBodyLine(line));
        if (line.empty())
            inHeader = false;
    }
    ok = ok && sealAppend(append);
    if (!ok)
        return finishAppend(append, path, false);

    bool added = true;
    if (folder == m_currentFolder) {
        added = addItem(std::move(item));
        if (!added)
            reportError("Memory low - unable to add mail item");
        relocateCurrentItem();
    }
    bool closed = closeFile(append.file);
    return added && closed;
}

std::string MailStore::itemLine(int index, int width) const
{
    if (index < 0 || index >= m_items.count())
        return "";
    const MailItem& item = *m_items.at(index);
    // Encoded words are decoded for the line only; the item keeps the bytes
    // of the file. Decoded text is UTF-8, cut between characters.
    std::string line = decodeHeaderText(item.from) + "\t" + decodeHeaderText(item.subject) + "\t" + item.date;
    if (width < 0)
        width = 0;
    return std::string(utf8Cut(line, size_t(width)));
}
