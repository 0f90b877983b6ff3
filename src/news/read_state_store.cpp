// The read state: NEWS.INI, marking articles and the Group menu commands.
#include <cstdio>

#include "net/user_feedback.h"
#include "news/group_line_reader.h"
#include "news/line_source.h"
#include "news/news_session.h"
#include "news/read_state_store.h"
#include "news/read_state_writer.h"
#include "platform/collections/low_memory.h"
#include "platform/files/host_path.h"
#include "platform/files/replace_file.h"
#include "text/textutil.h"

// The store keeps only a reference to the session and the modified flag; the groups it loads,
// marks and saves belong to the session.
ReadStateStore::ReadStateStore(NewsSession& session)
    : m_session(session)
{
}

// Merges the file into the lists already there: an entry read from a line is owned by allGroups,
// and a subscribed one is also referred to by subscribedGroups. A file that does not open leaves
// both lists as they are.
void ReadStateStore::load(const std::string& path)
{
    FILE* file = openFile(path, "rb");
    if (!file) {
        m_modified = false;
        return;
    }
    setProgress("Reading newsgroups");
    GroupList& allGroups = m_session.allGroups();
    GroupRefList& subscribedGroups = m_session.subscribedGroups();
    FileLineSource source(file);
    // Once set, no further group is added, but the remaining lines are still read, so progress and
    // the reader's reports go on.
    bool memoryLow = false;
    std::vector<std::string> reports;
    GroupLineReader reader;
    // Progress in steps of this many lines: a line takes well under a
    // microsecond, a look at the clock a good part of one.
    constexpr int32_t ProgressLines = 64;
    int32_t linesNotCounted = 0;
    while (source.nextLine()) {
        reports.clear();
        std::unique_ptr<GroupEntry> entry = reader.read(source, true, reports);
        for (const std::string& report : reports)
            reportError(report);
        if (entry) {
            int index = 0;
            // A second line for a known group is dropped: the first one wins.
            if (!allGroups.search(entry->name(), index) && !memoryLow) {
                // Taken before insertAt hands the entry to the list, because the subscribed list
                // refers to that same object. The position test below must come before the
                // insertion too, as that raises the count.
                GroupEntry* raw = entry.get();
                // Past every known name, so past every subscribed one too
                // (a sorted file's every line): no second search.
                const bool last = index == allGroups.count();
                if (!allGroups.insertAt(index, entry)) {
                    // The entry is released at the end of this pass.
                    allGroups.takeOverflow();
                    memoryLow = true;
                } else if (raw->isSubscribed()) {
                    if (last)
                        subscribedGroups.insertAt(subscribedGroups.count(), raw);
                    else
                        subscribedGroups.insert(raw);
                    subscribedGroups.takeOverflow();
                }
                // The group just added stays; the new ones after it are dropped.
                if (reserveInUse())
                    memoryLow = true;
            }
        }
        if (++linesNotCounted == ProgressLines) {
            stepProgressBy(linesNotCounted);
            linesNotCounted = 0;
        }
    }
    // The lines after the last full step: 150 lines make two steps of 64 and one of 22 here.
    if (linesNotCounted > 0)
        stepProgressBy(linesNotCounted);
    if (source.failed())
        reportError("Error - Unable to read sess groups");
    if (memoryLow)
        reportError("Memory is low - too many groups");
    clearProgress();
    std::fclose(file);
    m_modified = false;
}

bool ReadStateStore::save(const std::string& path, SaveProgress progress)
{
    ReplacementFile file(path);
    if (!file.open(0600)) {
        // The session's read marks would be lost without a word.
        reportError("Error - Unable to save news groups.");
        return false;
    }
    const bool shown = progress == SaveProgress::Shown;
    if (shown)
        setProgress("Saving");
    // Lines are gathered into pieces of about 64 KB; a piece may run past that by part of its last
    // line.
    std::string buffer;
    bool ok = true;
    for (const auto& entry : m_session.allGroups()) {
        if (!appendReadStateLine(buffer, *entry))
            continue;
        if (shown)
            stepProgress();
        if (buffer.size() >= 65536) {
            // The write stands left of && so that it runs even after an earlier failure, while ok
            // still remembers that failure.
            ok = file.write(buffer) && ok;
            buffer.clear();
        }
    }
    ok = file.write(buffer) && ok;
    if (shown)
        clearProgress();
    // The old file is replaced in one step, or stays as it was.
    if (!file.commit() || !ok) {
        reportError("Error - Unable to save news groups.");
        return false;
    }
    m_modified = false;
    return true;
}

// Empties the unread set and leaves readTo alone; catchUp is the one that also moves readTo to the
// server's last number.
void ReadStateStore::markAllRead()
{
    GroupEntry* current = m_session.currentGroup();
    if (!current || !current->readState())
        return;
    m_modified = true;
    current->readState()->unread.clear();
}

// Moves readTo back and puts the numbers up to the old readTo in the unread set, so they stay
// unread when readTo rises again. With readTo 100 and an empty set, k = 10 gives readTo 90 and
// adds 91-100. If 80 is the lowest unread number, readTo becomes 69, so 70-79 turn unread.
void ReadStateStore::unreadLast(int32_t k)
{
    GroupEntry* current = m_session.currentGroup();
    if (!current || !current->readState())
        return;
    ReadState& state = *current->readState();
    m_modified = true;
    // With readTo at 0 every article number lies above it and is unread, so the set can be empty.
    if (k <= 0) {
        state.unread.clear();
        state.readTo = 0;
        return;
    }
    int32_t old = state.readTo;
    int64_t readTo = state.unread.isEmpty() ? int64_t(state.readTo) - k : int64_t(state.unread.lowest()) - k - 1;
    // Stops at 0 when k reaches past the first number: readTo 5 with k = 10 gives -5, kept as 0,
    // and 1-5 are added.
    state.readTo = int32_t(readTo < 0 ? 0 : readTo);
    if (state.readTo < old && !state.unread.addRange(state.readTo + 1, old))
        reportError("Memory low - unable to complete operation");
}

void ReadStateStore::catchUp()
{
    GroupEntry* current = m_session.currentGroup();
    m_modified = true;
    if (!current || !current->readState())
        return;
    // Emptied before the server is asked, so this part holds even if the reply fails; readTo then
    // stays where it was.
    current->readState()->unread.clear();
    NewsSession::GroupReply reply = m_session.groupCommand(*current);
    if (reply.ok)
        current->readState()->readTo = reply.last;
}

void ReadStateStore::markArticle(int index, bool read)
{
    const ArticleIndex& articles = m_session.articles();
    GroupEntry* current = m_session.currentGroup();
    m_modified = true;
    if (index < 0 || index >= articles.count() || !current)
        return;
    const ArticleItem& item = articles.at(index);
    markInGroup(*current, item.number, read);
    if (item.xref.empty())
        return;
    // An Xref value starts with the server's name, which is dropped; group:number words follow.
    // From "server misc.a:12 misc.b:34" the loop marks 12 in misc.a and 34 in misc.b, if both are
    // subscribed.
    std::string words = restAfterFirstWord(item.xref);
    while (!words.empty()) {
        std::string word;
        splitFirstWord(word, words);
        if (word.empty())
            break;
        std::string name;
        splitAt(name, word, ':');
        int32_t number = toNumber(word);
        GroupEntry* group = m_session.allGroups().find(name);
        // A word that gives no positive number is skipped. Xref usually names the current group as
        // well; marking the same number there again changes nothing.
        if (group && group->isSubscribed() && number > 0)
            markInGroup(*group, number, read);
    }
}

// False also stands for an index outside the list or no current group, not only for an unread
// article.
bool ReadStateStore::isArticleRead(int index)
{
    const ArticleIndex& articles = m_session.articles();
    GroupEntry* current = m_session.currentGroup();
    if (index < 0 || index >= articles.count() || !current)
        return false;
    return current->isArticleRead(articles.at(index).number);
}

void ReadStateStore::markInGroup(GroupEntry& group, int32_t n, bool read)
{
    if (!group.markArticle(n, read))
        reportError("Memory low - unable to complete operation");
}
