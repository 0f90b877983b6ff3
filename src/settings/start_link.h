#pragma once
// A link given on the command line, as a desktop hands over a news: or
// mailto: address the user clicked: news:group.name, news:<message-id>,
// news://host/group, nntp://host[:port]/group[/number] (RFC 5538) and
// mailto:to?subject=...&cc=...&body=... (RFC 6068).
#include <optional>
#include <string>
#include <string_view>

struct StartLink {
    // Refused: a news:, nntp: or mailto: link that cannot be followed
    // safely (a message identifier with a line break, a port that is no
    // number); refusal says why, for the user.
    enum class Kind { Group, Article, Mail, Refused };
    Kind kind = Kind::Group;
    // news:// and nntp:// name the server: "host" or "host:port", the form
    // of the nntp-host setting. Empty for news:group and news:<id>.
    std::string host;
    std::string group; // Kind::Group
    std::string messageId; // Kind::Article, with its angle brackets
    // Kind::Mail: the fields of the message to write, percent-decoded and
    // without control characters; the body's lines end with CR LF.
    std::string to;
    std::string cc;
    std::string subject;
    std::string body;
    std::string refusal; // Kind::Refused
};

// Nothing when the text does not begin with news:, nntp: or mailto: (an
// ordinary host name, for one). A link whose parts are malformed (a group
// name with blanks, a port that is no number, a message identifier that is
// not "<...@...>" without blanks and control characters) is Kind::Refused:
// it is never taken for a host name, and nothing of it reaches a server.
std::optional<StartLink> parseStartLink(std::string_view text);
