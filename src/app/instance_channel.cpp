/*
 * Derives the meeting points of two starts from the data directory's path alone, and packs and
 * unpacks the arguments sent between them. The key made from the path goes into the bus name and
 * the runtime directory's socket name, so both sides must compute it alike. The socket in the data
 * directory needs no key, as its place already tells directories apart.
 */
#include "app/instance_channel.h"

#include <QCryptographicHash>
#include <QFile>
#include <filesystem>
#include <sys/un.h>

#include "platform/files/environment.h"

namespace {

// 64 bits of the hash: enough to keep a user's few data directories apart.
constexpr int KeyHexDigits = 16;

// The same directory however it was named (a trailing '/', a link, "..").
QString directoryKey(const std::string& dataDirectory)
{
    std::error_code ignored;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(dataDirectory, ignored);
    // On an error the result is empty; the path as given is hashed instead, so there is still a
    // key.
    if (canonical.empty())
        canonical = dataDirectory;
    std::string bytes = canonical.native();
    while (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(KeyHexDigits));
}

// A socket's path must fit its address structure.
bool fitsSocketAddress(const QString& path)
{
    // Counts encoded bytes, not characters; the strict comparison leaves room for the closing NUL.
    return size_t(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
}

} // namespace

InstanceChannel instanceChannel(const std::string& dataDirectory)
{
    const QString key = directoryKey(dataDirectory);
    InstanceChannel channel;
    // A bus name's elements may not begin with a digit.
    channel.busName = QString::fromLatin1(ApplicationId) + ".Files_" + key;
    const std::string runtime = environmentValueAsWritten("XDG_RUNTIME_DIR").value_or("");
    QStringList candidates;
    if (!runtime.empty() && runtime.front() == '/')
        candidates << QFile::decodeName(QByteArray::fromStdString(runtime)) + "/corvane-" + key;
    candidates << QFile::decodeName(QByteArray::fromStdString(dataDirectory)) + "CORVANE.SCK";
    for (const QString& path : candidates) {
        if (fitsSocketAddress(path))
            channel.socketPaths << path;
    }
    return channel;
}

QByteArray handOverMessage(const std::vector<std::string>& arguments)
{
    QByteArray message;
    for (const std::string& argument : arguments) {
        if (argument.empty())
            continue;
        message.append(argument.data(), qsizetype(argument.size()));
        message.append('\0');
    }
    // "a" and "b" become a, NUL, b, NUL, NUL; no arguments give a lone NUL, which parses as an
    // empty list.
    message.append('\0');
    return message;
}

std::optional<std::vector<std::string>> parseHandOverMessage(const QByteArray& bytes)
{
    std::vector<std::string> arguments;
    qsizetype at = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\0', at);
        // Without a further NUL the argument may be cut short, so what was gathered is dropped and
        // the caller parses again from the start.
        if (end < 0)
            return std::nullopt;
        if (end == at)
            return arguments;
        arguments.emplace_back(bytes.constData() + at, size_t(end - at));
        at = end + 1;
    }
}
