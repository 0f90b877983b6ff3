// The load loop and the file source as they were before the reader was made
// faster; the save written plainly from the frozen set's runs.
#include "read_state_reference_load.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/collections/collection.h"
#include "platform/collections/low_memory.h"
#include "platform/files/host_path.h"
#include "text/line_end.h"

namespace {

// The file source with its 4 KB buffer, read only through readPiece.
class ReferenceFileLineSource : public LineSource {
public:
    // Serves the file as lines through a buffer refilled by peekByte. The FILE stays the caller's:
    // it must outlive this object, and referenceLoadReadState closes it.
    explicit ReferenceFileLineSource(FILE* file)
        : m_file(file)
    {
    }
    bool nextLine() override
    {
        // The group reader may stop early, for instance at text that is no number. The rest of
        // that line is read away here, or it would be taken for the next group.
        if (m_inLine) {
            bool ended = false;
            char scratch[4096];
            while (!ended)
                readPiece(scratch, sizeof scratch, ended);
        }
        // A line exists once one byte of it does, so a file that ends in a line end yields no
        // extra empty line.
        if (peekByte() == EOF)
            return false;
        m_inLine = true;
        return true;
    }
    size_t readPiece(char* out, size_t max, bool& lineEnded) override
    {
        lineEnded = false;
        if (!m_inLine) {
            lineEnded = true;
            return 0;
        }
        size_t taken = 0;
        while (taken < max) {
            // A last line without a line end finishes here, as does a line cut off by a read
            // error.
            if (m_head >= m_tail && peekByte() == EOF) {
                lineEnded = true;
                break;
            }
            const char* begin = m_buffer + m_head;
            // The search is bounded by the buffered bytes and by the room left in `out`. With 128
            // characters and `max` 128, the first call returns 128 with lineEnded false; the next
            // returns 0 with it true.
            const char* stop = begin + std::min(m_tail - m_head, max - taken);
            const char* p = begin + findLineEnd(begin, size_t(stop - begin));
            size_t count = size_t(p - begin);
            std::memcpy(out + taken, begin, count);
            taken += count;
            m_head += count;
            if (p < stop) {
                bool carriageReturn = *p == '\r';
                ++m_head;
                // The '\r' may have been the buffer's last byte, in which case peekByte refills
                // the buffer. That loses nothing, since the text before it is already copied out.
                if (carriageReturn && peekByte() == '\n')
                    ++m_head;
                lineEnded = true;
                break;
            }
        }
        if (lineEnded)
            m_inLine = false;
        return taken;
    }
    bool failed() const override { return m_failed; }

private:
    int peekByte()
    {
        if (m_head >= m_tail) {
            if (m_eof || m_failed)
                return EOF;
            m_head = 0;
            m_tail = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
            if (m_tail == 0) {
                if (std::ferror(m_file))
                    m_failed = true;
                m_eof = true;
                return EOF;
            }
        }
        // The cast keeps byte 0xFF at 255, apart from EOF.
        return (unsigned char)m_buffer[m_head];
    }

    FILE* m_file;
    char m_buffer[4096];
    size_t m_head = 0, m_tail = 0;
    bool m_inLine = false;
    bool m_failed = false;
    bool m_eof = false;
};

} // namespace

ReferenceLoad referenceLoadReadState(const std::string& path)
{
    ReferenceLoad load;
    FILE* file = openFile(path, "rb");
    if (!file)
        return load;
    ReferenceFileLineSource source(file);
    // std::string orders bytes as the group list does (as unsigned chars).
    std::map<std::string, std::unique_ptr<ReferenceEntry>> groups;
    std::map<std::string, bool> subscribed;
    bool memoryLow = false;
    std::vector<std::string> reports;
    while (source.nextLine()) {
        // The reader appends to this vector, so it is emptied for each line before being added to
        // the load's list.
        reports.clear();
        std::unique_ptr<ReferenceEntry> entry = referenceReadGroupLine(source, true, reports);
        load.reports.insert(load.reports.end(), reports.begin(), reports.end());
        // The first line of a name wins; a duplicate changes neither the group nor its
        // subscription. Once memory is low, later lines are still parsed for their reports but not
        // stored.
        if (!entry || groups.count(entry->name) || memoryLow)
            continue;
        if (groups.size() >= size_t(GroupCollectionLimit)) {
            memoryLow = true;
        } else {
            if (entry->subscribed)
                subscribed[entry->name] = true;
            // The key is a copy, because referenceSavedText later needs the name inside the entry.
            std::string name = entry->name;
            groups.emplace(std::move(name), std::move(entry));
        }
        if (reserveInUse())
            memoryLow = true;
    }
    // nextLine returns false for end of file and for a read error alike, so the two are told apart
    // here. Groups loaded before the error are kept.
    if (source.failed())
        load.reports.push_back("Error - Unable to read sess groups");
    if (memoryLow)
        load.reports.push_back("Memory is low - too many groups");
    std::fclose(file);
    for (auto& [name, entry] : groups)
        load.groups.push_back(std::move(entry));
    for (const auto& [name, on] : subscribed)
        load.subscribed.push_back(name);
    return load;
}

std::string referenceSavedText(const ReferenceLoad& load)
{
    std::string out;
    for (const auto& entry : load.groups) {
        if (!entry->subscribed && !entry->hasState)
            continue;
        out += entry->name + (entry->subscribed ? " Y " : " N ");
        if (entry->hasState) {
            out += std::to_string(entry->readTo);
            // Runs wider than a line may carry go out as several ranges.
            entry->unread.forEachRun([&out](int32_t first, int32_t last) {
                // Run 1-40000 becomes "1-32001 32002-40000", each span at most 32000. The 64-bit
                // counter can step past 2147483647 without overflow.
                for (int64_t start = first; start <= last; start += 32001) {
                    const int64_t end = std::min<int64_t>(start + 32000, last);
                    out += " " + std::to_string(start);
                    if (end != start)
                        out += "-" + std::to_string(end);
                }
            });
        }
        out += "\r\n";
    }
    return out;
}
