#pragma once
// The lines of an outgoing article or mail message. Each goes to the server
// and, while the user keeps a POST.LOG in the mail directory, to the log as
// well, exactly as sent. The program never creates POST.LOG.
#include <cstdint>
#include <cstdio>
#include <string>

class Connection;

class PostLogWriter {
public:
    // Opens POST.LOG in `maildir` for appending when it exists.
    PostLogWriter(Connection& connection, const std::string& maildir);
    ~PostLogWriter();
    PostLogWriter(const PostLogWriter&) = delete;
    PostLogWriter& operator=(const PostLogWriter&) = delete;

    // A line as it stands (the final "." too).
    void send(const std::string& line);
    // A header line ("Name: value"), folded where it is long (foldHeaderLine):
    // one send for each of its lines.
    void sendHeader(const std::string& line);
    // A body line: a leading "." is doubled.
    void sendStuffed(const std::string& line);

    bool logging() const { return m_log != nullptr; }

private:
    Connection& m_connection;
    FILE* m_log = nullptr;
};
