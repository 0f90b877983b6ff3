/*
 * Sends trace lines to one destination: the trace file if one is open, else the sink, else
 * standard output. The three trace functions test the setting and add their prefix before they
 * reach writeTraceDestination, which tests nothing itself.
 */
#include "net/protocol_trace.h"

#include <cstdio>

#include "platform/files/host_path.h"
#include "settings/settings.h"
#include "text/textutil.h"

namespace {

TraceSink g_sink;
FILE* g_file = nullptr;

// Expects text already in upper case; after is written only on a match.
bool startsWithWord(const std::string& upper, const char* word, size_t& after)
{
    const std::string w(word);
    if (upper.compare(0, w.size(), w) != 0)
        return false;
    after = w.size();
    return true;
}

} // namespace

void setTraceSink(TraceSink sink)
{
    g_sink = std::move(sink);
}

bool setTraceFile(const std::string& path)
{
    FILE* f = openPrivateFile(path, "w");
    if (!f)
        return false;
    // The old file is closed only once the new one is open, so a failure keeps the trace going
    // where it was.
    closeTraceFile();
    g_file = f;
    return true;
}

void closeTraceFile()
{
    if (g_file) {
        std::fclose(g_file);
        g_file = nullptr;
    }
}

bool traceOn()
{
    return settings().trace;
}

void writeTraceDestination(const std::string& line)
{
    if (g_file) {
        std::fprintf(g_file, "%s\n", line.c_str());
        // Flushed per line, so the lines so far survive if the program stops abruptly.
        std::fflush(g_file);
    } else if (g_sink) {
        g_sink(line);
    } else {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    }
}

std::string maskPassword(const std::string& command)
{
    // Matching uses the upper-case copy, cutting the original: "pass abc" gives after 5 and "pass
    // ****".
    const std::string upper = upperCase(command);
    size_t after = 0;
    if (startsWithWord(upper, "PASS ", after) || startsWithWord(upper, "AUTHINFO PASS ", after)
        || startsWithWord(upper, "AUTH PLAIN ", after) || startsWithWord(upper, "AUTH LOGIN ", after))
        return command.substr(0, after) + "****";
    return command;
}

void traceCommand(const std::string& command)
{
    if (traceOn())
        writeTraceDestination("C: " + maskPassword(command));
}

void traceNote(const std::string& line)
{
    if (traceOn())
        writeTraceDestination(line);
}

void traceReceived(const std::string& line)
{
    if (traceOn())
        writeTraceDestination("S: " + line);
}
