// The session's read-state operations: NEWS.INI and the Group menu commands.
#include <cstdio>

#include "net/user_feedback.h"
#include "news/news_session.h"
#include "news/read_state_file.h"
#include "platform/collections/low_memory.h"
#include "platform/files/host_path.h"
#include "platform/files/replace_file.h"

void NewsSession::loadReadState(const std::string& path)
{
    FILE* file = openFile(path, "rb");
    if (!file) {
        m_modified = false;
        return;
    }
    setProgress("Reading newsgroups");
    FileLineSource source(file);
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
            if (!m_allGroups.search(entry->name(), index) && !memoryLow) {
                GroupEntry* raw = entry.get();
                // Past every known name, so past every subscribed one too
                // (a sorted file's every line): no second search.
                const bool last = index == m_allGroups.count();
                if (!m_allGroups.insertAt(index, entry)) {
                    // The entry is released at the end of this pass.
                    m_allGroups.takeOverflow();
                    memoryLow = true;
                } else if (raw->isSubscribed()) {
                    if (last)
                        m_subscribedGroups.insertAt(m_subscribedGroups.count(), raw);
                    else
                        m_subscribedGroups.insert(raw);
                    m_subscribedGroups.takeOverflow();
                }
                if (reserveInUse())
                    memoryLow = true;
            }
        }
        if (++linesNotCounted == ProgressLines) {
            stepProgressBy(linesNotCounted);
            linesNotCounted = 0;
        }
    }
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

bool NewsSession::saveReadState(const std::string& path, SaveProgress progress)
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
    std::string buffer;
    bool ok = true;
    for (const auto& entry : m_allGroups) {
        if (!appendReadStateLine(buffer, *entry))
            continue;
        if (shown)
            stepProgress();
        if (buffer.size() >= 65536) {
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

void NewsSession::markAllRead()
{
    if (!m_currentGroup || !m_currentGroup->readState())
        return;
    m_modified = true;
    m_currentGroup->readState()->unread.clear();
}

void NewsSession::unreadLast(int32_t k)
{
    if (!m_currentGroup || !m_currentGroup->readState())
        return;
    ReadState& state = *m_currentGroup->readState();
    m_modified = true;
    if (k <= 0) {
        state.unread.clear();
        state.readTo = 0;
        return;
    }
    int32_t old = state.readTo;
    int64_t readTo = state.unread.isEmpty() ? int64_t(state.readTo) - k : int64_t(state.unread.lowest()) - k - 1;
    state.readTo = int32_t(readTo < 0 ? 0 : readTo);
    if (state.readTo < old && !state.unread.addRange(state.readTo + 1, old))
        reportError("Memory low - unable to complete operation");
}

void NewsSession::catchUp()
{
    m_modified = true;
    if (!m_currentGroup || !m_currentGroup->readState())
        return;
    m_currentGroup->readState()->unread.clear();
    GroupReply reply = groupCommand(*m_currentGroup);
    if (reply.ok)
        m_currentGroup->readState()->readTo = reply.last;
}
