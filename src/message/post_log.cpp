/*
 * Sends outgoing lines to the server and copies them to an optional log; header folding and dot
 * doubling both end in send, so the log sees what the connection was given.
 */
#include "message/post_log.h"

#include "mime/header_folding.h"
#include "net/connection.h"
#include "net/user_feedback.h"
#include "platform/files/host_path.h"
#include "text/fileutil.h"

PostLogWriter::PostLogWriter(Connection& connection, const std::string& maildir)
    : m_connection(connection)
{
    const std::string path = maildir + "POST.LOG";
    // Mode "ab" would create a missing file, so existence is tested first.
    if (fileExists(path))
        m_log = openPrivateFile(path, "ab");
}

PostLogWriter::~PostLogWriter()
{
    if (m_log)
        std::fclose(m_log);
}

void PostLogWriter::send(const std::string& line)
{
    m_connection.writeLine(line);
    if (m_log) {
        // A write error in the log is not the message's failure.
        (void)std::fwrite(line.data(), 1, line.size(), m_log);
        (void)std::fwrite("\r\n", 1, 2, m_log);
    }
    stepProgress();
}

void PostLogWriter::sendHeader(const std::string& line)
{
    for (const std::string& folded : foldHeaderLine(line))
        send(folded);
}

void PostLogWriter::sendStuffed(const std::string& line)
{
    // ".x" goes out as "..x", since a lone "." ends the text.
    send(!line.empty() && line[0] == '.' ? "." + line : line);
}
