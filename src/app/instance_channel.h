#pragma once
// Where a running program takes the command lines of later starts that find
// its data directory locked: a well-known name on the session bus, derived
// from the application id, with the interface desktops use to hand a program
// its URIs (org.freedesktop.Application); and, where no session bus runs, a
// local socket of the user's own. Both names carry a hash of the data
// directory's canonical path, so programs on other data directories (another
// user's, a -maildir= of a test) never take each other's links.
//
// On the socket a start sends each argument followed by a NUL byte and an
// empty argument (a lone NUL) after the last; the running program answers
// HandOverReply and closes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* ApplicationId = "org.corvane.corvane";
inline constexpr const char* ApplicationObjectPath = "/org/corvane/corvane";
inline constexpr const char* ApplicationInterface = "org.freedesktop.Application";
inline constexpr const char* HandOverReply = "ok\n";
// A command line is a few links; anything longer is not one of ours.
inline constexpr int HandOverMessageLimit = 64 * 1024;
// How long either side waits for the other before it gives up.
inline constexpr int HandOverTimeoutMs = 5000;

struct InstanceChannel {
    QString busName;
    // Where the socket may be, in the order the running program tries them:
    // the user's runtime directory, then the data directory itself.
    QStringList socketPaths;
};

// dataDirectory: a host path ending with '/'.
InstanceChannel instanceChannel(const std::string& dataDirectory);

// The socket message for `arguments`; an empty argument is left out (it
// would end the message).
QByteArray handOverMessage(const std::vector<std::string>& arguments);
// The arguments of a message received so far: nothing while its end has not
// come (more bytes may follow). Bytes after the end are ignored.
std::optional<std::vector<std::string>> parseHandOverMessage(const QByteArray& bytes);
