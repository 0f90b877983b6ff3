// The NEWS.INI reader on arbitrary bytes: it must end, stay in bounds, and a
// line it writes must read back to the same line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "news/group_line_reader.h"
#include "news/group_list.h"
#include "news/line_source.h"
#include "news/read_state_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StringLineSource source(std::string_view(reinterpret_cast<const char*>(data), size));
    GroupList groups;
    std::vector<std::string> reports;
    int lines = 0;
    while (source.nextLine() && lines++ < 4096) {
        std::unique_ptr<GroupEntry> entry = readGroupLine(source, true, reports);
        if (!entry)
            continue;
        std::string written;
        if (appendReadStateLine(written, *entry)) {
            std::vector<std::string> again;
            std::unique_ptr<GroupEntry> back = parseGroupLine(written, true, again);
            std::string rewritten;
            if (!back || !again.empty() || !appendReadStateLine(rewritten, *back) || rewritten != written)
                __builtin_trap();
        }
        groups.insert(entry);
        groups.takeOverflow();
    }
    return 0;
}
