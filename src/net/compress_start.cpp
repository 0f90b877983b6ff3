/*
 * Negotiates compression in two exchanges, the capability list and then the command, and switches
 * the byte stream only after the server's 206. Both exchanges write to the caller's reply, which
 * ends up holding the outcome of the last one made.
 */
#include "net/compress_start.h"

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "text/textutil.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t CapabilityListFollows = 101;
constexpr int32_t CompressionActive = 206;

// A capability line "COMPRESS DEFLATE ..." (labels and arguments in any case).
bool offersDeflate(const std::string& line)
{
    const std::string text = upperCase(line);
    // These views point into text, which must stay unchanged while they are used.
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        // The last word has no blank behind it, so npos is cut to the size: "COMPRESS DEFLATE"
        // gives 0 to 8, then 9 to 16.
        const size_t end = std::min(text.find_first_of(" \t", start), text.size());
        words.push_back(std::string_view(text).substr(start, end - start));
        at = end;
    }
    return !words.empty() && words.front() == "COMPRESS"
        && std::find(words.begin() + 1, words.end(), "DEFLATE") != words.end();
}

} // namespace

CompressStart startNewsCompression(Connection& conn, Reply& reply)
{
    // A reply that never came has closed the connection (readReply).
    reply = sendCommand(conn, "CAPABILITIES");
    if (!conn.isConnected())
        return CompressStart::Lost;
    if (!replyIs(reply, CapabilityListFollows))
        return CompressStart::Plain;
    bool offered = false;
    if (!forEachBlockLine(conn, [&offered](const std::string& line) { offered = offered || offersDeflate(line); })) {
        // The reply still holds the 101 here, so it is replaced to tell the caller of the failure.
        reply = Reply::failed(ReplyFailure::TimedOut, ReplyTimeOut);
        return CompressStart::Lost;
    }
    if (!offered)
        return CompressStart::Plain;
    reply = sendCommand(conn, "COMPRESS DEFLATE");
    if (!conn.isConnected())
        return CompressStart::Lost;
    // The order matters: startCompression also hands bytes buffered behind the 206 line to the
    // decompressor.
    if (!replyIs(reply, CompressionActive) || !conn.startCompression())
        return CompressStart::Plain;
    return CompressStart::Compressed;
}
