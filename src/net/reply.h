#pragma once
// One reply of a command exchange: either the line a server sent or a reply
// that never came. Which of the two it is, is set where the reply is made
// (the exchange, or a session that reconnects), never read from its text, so
// a server whose line reads like one of the stand-in texts is still a server
// that answered.
#include <cstdint>
#include <string>
#include <utility>

// Why a reply never came; None for a line the server sent.
enum class ReplyFailure : uint8_t {
    None,
    TimedOut, // nothing came within the time-out, or the peer closed
    NotConnected, // the connection was closed before the command
    Cancelled, // the user cancelled the wait
    TooLong, // a reply line without end, or continuation lines without end
    LineRefused, // a line to send held a line break and was not sent
    GivenUp, // the connection was lost and could not be made again
};

class Reply {
public:
    // An empty line from the server.
    Reply() = default;

    static Reply received(std::string line) { return Reply(std::move(line), ReplyFailure::None); }
    // text is what the user sees for it (status line, error box, trace).
    static Reply failed(ReplyFailure failure, std::string text) { return Reply(std::move(text), failure); }

    const std::string& text() const { return m_text; }
    ReplyFailure failure() const { return m_failure; }
    // True for a line the server sent.
    bool came() const { return m_failure == ReplyFailure::None; }

private:
    Reply(std::string text, ReplyFailure failure)
        : m_text(std::move(text))
        , m_failure(failure)
    {
    }

    std::string m_text;
    ReplyFailure m_failure = ReplyFailure::None;
};
