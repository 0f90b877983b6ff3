// Known groups (NEWS.GRP, LIST, NEWGROUPS) and subscription changes.
#include <cstdio>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "net/user_feedback.h"
#include "news/group_line_reader.h"
#include "news/group_list_batch.h"
#include "news/known_groups.h"
#include "news/line_source.h"
#include "news/news_session.h"
#include "platform/clock/dos_clock.h"
#include "platform/collections/low_memory.h"
#include "platform/files/host_path.h"
#include "platform/files/replace_file.h"
#include "settings/settings.h"
#include "text/textutil.h"

namespace {

const char* const KnownGroupsFile = "NEWS.GRP";

} // namespace

KnownGroups::KnownGroups(NewsSession& session)
    : m_session(session)
{
}

KnownGroups::~KnownGroups()
{
    // The subscribed list only refers to entries of allGroups.
    m_subscribedGroups.clear();
}

// Null stands for an empty name, a known name or low memory. An entry can also come back with
// memoryLow set: it was inserted, but the reserve is now in use, and a further call with the same
// flag adds nothing.
GroupEntry* KnownGroups::addKnownGroup(const std::string& name, bool& memoryLow)
{
    if (name.empty() || memoryLow)
        return nullptr;
    int index = 0;
    // A failed search leaves in index the place where the name belongs, so inserting there keeps
    // the order that search relies on.
    if (m_allGroups.search(name, index))
        return nullptr;
    auto entry = GroupEntry::make(name);
    GroupEntry* raw = entry.get();
    if (!m_allGroups.insertAt(index, entry)) {
        m_allGroups.takeOverflow();
        memoryLow = true;
        return nullptr;
    }
    if (reserveInUse())
        memoryLow = true;
    return raw;
}

// Takes the date from the first line and at most one group from each line after it. When the file
// cannot be opened nothing changes, and m_groupListComplete staying false is how refreshGroupList
// learns that it needs a full LIST.
void KnownGroups::load(const std::string& path)
{
    FILE* file = openFile(path, "rb");
    if (!file)
        return;
    FileLineSource source(file);
    int32_t date = 0;
    if (source.nextLine()) {
        char buffer[MaxText];
        bool ended = false;
        std::string first(buffer, source.readPiece(buffer, sizeof buffer, ended));
        date = takeNumber(first);
    }
    // Never a date NEWGROUPS would refuse for its sign.
    m_newGroupsDate = date > 0 ? date : 700101;

    bool memoryLow = false;
    std::vector<std::string> reports;
    GroupLineReader reader;
    while (source.nextLine()) {
        reports.clear();
        std::unique_ptr<GroupEntry> entry = reader.read(source, false, reports);
        if (!entry || memoryLow)
            continue;
        for (const std::string& report : reports)
            reportError(report);
        int index = 0;
        // A repeated name keeps its first entry; the later one is released with its unique_ptr.
        if (m_allGroups.search(entry->name(), index))
            continue;
        if (!m_allGroups.insertAt(index, entry)) {
            m_allGroups.takeOverflow();
            memoryLow = true;
        } else if (reserveInUse()) {
            memoryLow = true;
        }
    }
    std::fclose(file);
    if (memoryLow)
        reportError("Memory is low - too many groups");
    m_groupListComplete = true;
}

void KnownGroups::save(const std::string& path)
{
    ReplacementFile file(path);
    if (!file.open(0600))
        return;
    std::string buffer = numberText(m_newGroupsDate) + "\r\n";
    bool ok = true;
    for (const auto& entry : m_allGroups) {
        buffer += entry->name();
        buffer += "\r\n";
        // Written in blocks, so that a long list needs no more than 64 KB and one line in memory
        // at a time.
        if (buffer.size() >= 65536) {
            ok = file.write(buffer) && ok;
            buffer.clear();
        }
    }
    ok = file.write(buffer) && ok;
    if (!file.commit() || !ok)
        reportError("Error - Unable to save news groups.");
}

// Once the list is complete this only marks the session modified; discardUnsubscribed has to clear
// the flag before LIST is sent again.
void KnownGroups::mergeGroupList()
{
    m_session.setModified(true);
    if (m_groupListComplete)
        return;
    Reply reply = m_session.command("LIST");
    if (reportUnexpectedReply(reply, 215))
        return;
    setProgress("Merging groups");
    bool memoryLow = false;
    GroupListBatch batch(m_allGroups);
    const bool ended = forEachBlockLine(m_session.connection(), [&](const std::string& line) {
        stepProgress();
        batch.add(firstWord(line), memoryLow);
    });
    // A line that does not come ends the merge: no date, no flag, but the
    // groups that came are kept.
    if (!ended)
        return;
    // The final "." counts as a step of the progress too.
    stepProgress();
    batch.merge();
    if (memoryLow)
        reportError("Memory is low - too many groups");
    m_newGroupsDate = todayAsNewGroupsDate();
    m_groupListComplete = true;
    clearProgress();
}

// Returns whether any line gave a new entry, also when the reply breaks off, since
// refreshGroupList saves on that answer.
bool KnownGroups::mergeNewGroups()
{
    m_session.setModified(true);
    bool added = false;
    if (m_newGroupsDate == 0)
        m_newGroupsDate = 700101;
    // The date is kept as a number, which drops a leading zero: 7 March 2005 is 50307 and goes out
    // as 050307. The time 000000 takes in that whole day, so groups added later on the day of the
    // last check are still asked for.
    Reply reply = m_session.command("NEWGROUPS " + zeroPadded(m_newGroupsDate, 6) + " 000000");
    if (reportUnexpectedReply(reply, 231))
        return false;
    setProgress("Merging new groups");
    bool memoryLow = false;
    GroupListBatch batch(m_allGroups);
    const bool ended = forEachBlockLine(m_session.connection(), [&](const std::string& line) {
        stepProgress();
        if (GroupEntry* entry = batch.add(firstWord(line), memoryLow)) {
            entry->setNew(true);
            added = true;
        }
    });
    if (!ended)
        return added;
    stepProgress();
    batch.merge();
    if (memoryLow)
        reportError("Memory is low - too many groups");
    m_newGroupsDate = todayAsNewGroupsDate();
    m_groupListComplete = true;
    clearProgress();
    return added;
}

// Does nothing once the list is complete. Otherwise load sets the flag if NEWS.GRP can be opened,
// and that decides between NEWGROUPS for the additions and LIST for everything. True only when
// NEWGROUPS added a group; a full merge gives false.
bool KnownGroups::refreshGroupList()
{
    if (m_groupListComplete)
        return false;
    std::string path = settings().maildir + KnownGroupsFile;
    load(path);
    if (m_groupListComplete) {
        showBusy("Checking for new groups", false);
        bool added = mergeNewGroups();
        hideBusy();
        // Without additions the file keeps its older date, and a later load asks NEWGROUPS from
        // that day again.
        if (added)
            save(path);
        return added;
    }
    showBusy("Merging news groups", false);
    mergeGroupList();
    hideBusy();
    save(path);
    return false;
}

void KnownGroups::setSubscribed(const std::string& name, bool subscribed)
{
    GroupEntry* entry = m_allGroups.find(name);
    if (!entry)
        return;
    entry->setSubscribed(subscribed);
    // The user's own choice, kept in NEWS.INI from now on.
    entry->setSessionOnly(false);
    int index = 0;
    bool listed = m_subscribedGroups.search(name, index);
    if (subscribed && !listed) {
        if (!m_subscribedGroups.insertAt(index, entry)) {
            m_subscribedGroups.takeOverflow();
            reportError("Memory low - unable to subscribe");
        }
    } else if (!subscribed && listed) {
        m_subscribedGroups.removeAt(index);
    }
    m_session.currentGroupMoved();
    m_session.setModified(true);
}

bool KnownGroups::subscribeForSession(const std::string& name)
{
    if (name.empty() || name.size() > MaxText)
        return false;
    GroupEntry* entry = m_allGroups.find(name);
    if (entry && entry->isSubscribed())
        return true;
    if (!entry) {
        bool memoryLow = false;
        entry = addKnownGroup(name, memoryLow);
        // The name is neither empty nor known and memoryLow started false, so null here means that
        // the list overflowed.
        if (!entry) {
            reportError("Memory low - unable to subscribe");
            return false;
        }
    }
    int index = 0;
    m_subscribedGroups.search(name, index);
    if (!m_subscribedGroups.insertAt(index, entry)) {
        m_subscribedGroups.takeOverflow();
        reportError("Memory low - unable to subscribe");
        return false;
    }
    // Set only after the insertion, so that a full list leaves the group known but unsubscribed.
    entry->setSubscribed(true);
    entry->setSessionOnly(true);
    m_session.currentGroupMoved();
    return true;
}

void KnownGroups::zapSubscribed()
{
    for (GroupEntry* entry : m_subscribedGroups)
        entry->setSubscribed(false);
    m_subscribedGroups.clear();
    m_session.leaveCurrentGroup();
    m_session.setModified(true);
}

// Clears the complete flag, so the next refreshGroupList reads NEWS.GRP again. Entries are
// released here, so each one in m_subscribedGroups must have its subscribed flag set, or that list
// would keep a dangling pointer.
void KnownGroups::discardUnsubscribed()
{
    m_session.setModified(true);
    m_groupListComplete = false;
    // Backwards, because removeAt moves the later entries down: going up, removing entry 2 would
    // put the old entry 3 in its place and the loop would step over it.
    for (int i = m_allGroups.count() - 1; i >= 0; --i) {
        GroupEntry& entry = m_allGroups.at(i);
        if (entry.isSubscribed())
            continue;
        // Never leave the session referring to a released entry.
        if (&entry == m_session.currentGroup()) {
            m_session.leaveCurrentGroup();
            m_session.emptyArticles();
        }
        m_allGroups.removeAt(i);
    }
}

// For 7 March 2005 this gives 5 * 10000 + 3 * 100 + 7 = 50307.
int32_t todayAsNewGroupsDate()
{
    DosDateTime now = dosDateTime();
    return (now.year % 100) * 10000 + now.month * 100 + now.day;
}
