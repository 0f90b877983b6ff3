#include "mail/fetch_mail.h"

#include "mail/fetched_uids.h"
#include "mail/folder_format.h"
#include "mail/folder_reader.h"
#include "mail/mail_store.h"
#include "net/clear_login.h"
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/resolver.h"
#include "net/text_block.h"
#include "net/tls_start.h"
#include "net/user_feedback.h"
#include "platform/files/file_handle.h"
#include "platform/files/host_path.h"
#include "settings/settings.h"
#include "text/fileutil.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

namespace {

uint32_t popAddress = 0;
uint16_t popPort = 110;

bool positive(const Reply& reply)
{
    return reply.came() && firstWord(reply.text()) == "+OK";
}

// The server's -ERR; a reply that never came is no refusal.
bool refused(const Reply& reply)
{
    return reply.came() && firstWord(reply.text()) == "-ERR";
}

// A refused command or one without an answer, named with the reply. The
// command never carries the password: PASS is named alone.
std::string commandFailure(const std::string& command, const Reply& reply)
{
    if (refused(reply))
        return "The mail server refused " + command + ": " + reply.text();
    return "The mail server gave no answer to " + command + ": " + reply.text();
}

// STLS and the handshake; every failure is reported and closes conn.
bool startStls(Connection& conn, const std::string& host)
{
    const Reply reply = sendCommandShown(conn, "STLS");
    if (!positive(reply)) {
        refuseUpgrade(conn, host, "STLS", reply);
        return false;
    }
    return secureConnection(conn, host);
}

// Whether USER and PASS may go on conn, which is not encrypted and leads
// elsewhere (see net/clear_login.h). When the user chose to encrypt, STLS is
// done here and remembered in pop-tls for the next fetch.
bool clearLoginAccepted(Connection& conn, const std::string& host)
{
    const bool offered = capabilityOffered(conn, "CAPA", "+OK", "STLS");
    switch (decideClearLogin("POP", host, offered)) {
    case ClearLogin::Send:
        return true;
    case ClearLogin::Refuse:
        return false;
    case ClearLogin::StartTls:
        break;
    }
    if (!startStls(conn, host))
        return false;
    settings().popTls = TlsMode::StartTls;
    return true;
}

// TOP n 0: true when the header carries "Status: RO" (any case).
bool markedRead(Connection& conn, int i, bool& ok)
{
    bool marked = false;
    setProgress("Scanning headers " + numberText(i) + ":");
    const bool ended = forEachBlockLine(conn, [&](const std::string& line) {
        if (lowerCase(line).rfind("status: ro", 0) == 0)
            marked = true;
        stepProgress();
    });
    if (!ended)
        ok = false;
    clearProgress();
    return marked;
}

// The rest of a UIDL listing: message number to unique id. False when the
// listing did not end with "." (closed connection, time-out).
bool readUidList(Connection& conn, std::map<int32_t, std::string>& uids)
{
    uids.clear();
    // An id is at most 70 characters: a longer line holds no valid one and
    // is kept only far enough to fail the parse.
    constexpr size_t Limit = 255;
    return forEachBlockLine(
        conn,
        [&](const std::string& line) {
            int32_t number = 0;
            std::string uid;
            if (parseUidlLine(line, number, uid))
                uids[number] = uid;
        },
        Limit);
}

// FNV-1a over the bytes of a message as it is stored.
constexpr uint64_t DigestStart = 14695981039346656037ull;

void addToDigest(uint64_t& digest, std::string_view bytes)
{
    for (unsigned char c : bytes) {
        digest ^= c;
        digest *= 1099511628211ull;
    }
}

std::string digestText(uint64_t digest)
{
    static const char hex[] = "0123456789abcdef";
    std::string text = "fnv1a64:";
    for (int shift = 60; shift >= 0; shift -= 4)
        text += hex[(digest >> shift) & 15];
    return text;
}

// RETR's lines into pop.tmp, as they will be stored: a line longer than 255
// characters is stored as lines of 255 and the rest, because the folder
// keeps no longer lines.
bool receiveMessage(Connection& conn, FILE* temporary, int i, std::string& sender, std::string& date, uint64_t& digest)
{
    digest = DigestStart;
    bool ok = true;
    bool inHeader = true;
    sender.clear();
    date.clear();
    setProgress("Retrieving document " + numberText(i) + ":");
    TextBlockReader block(conn, LineTrace::On);
    TextPiece piece;
    for (;;) {
        const BlockRead read = block.readPiece(piece);
        if (read == BlockRead::End)
            break;
        if (read != BlockRead::Line) {
            ok = false;
            break;
        }
        std::string& line = piece.text;
        if (piece.lineStart && inHeader) {
            if (line.rfind("From:", 0) == 0 && sender.empty())
                sender = restAfterFirstWord(line);
            else if (line.rfind("Date:", 0) == 0 && date.empty())
                date = restAfterFirstWord(line);
            else if (line.empty())
                inHeader = false;
        }
        // Every piece becomes a line of its own in the folder, so every one
        // is guarded against posing as a separator. The ">" makes a full
        // piece one byte longer than a folder line: that byte goes on a line
        // of its own, so the folder keeps every byte the digest covers.
        if (isSeparator(line))
            line.insert(0, 1, '>');
        std::string_view rest = line;
        do {
            const std::string_view stored = rest.substr(0, MaxText);
            rest.remove_prefix(stored.size());
            if (ok
                && (std::fwrite(stored.data(), 1, stored.size(), temporary) != stored.size()
                    || std::fwrite("\r\n", 1, 2, temporary) != 2))
                ok = false;
            addToDigest(digest, stored);
            addToDigest(digest, "\r\n");
        } while (!rest.empty());
        stepProgress();
    }
    clearProgress();
    return ok;
}

// The digests of the live messages of a folder file, over the same bytes a
// fetch digests (each stored line and its CR LF). A missing file has none.
bool storedDigests(const std::string& path, std::set<std::string>& digests)
{
    digests.clear();
    FileHandle file(openFile(path, "rb"));
    if (!file)
        return !fileExists(path);
    FolderReader reader(file.get());
    // Stored lines are at most 255 bytes; a longer one is no fetched line.
    constexpr size_t Limit = 1024;
    std::string line;
    bool live = false;
    uint64_t digest = DigestStart;
    while (!reader.atEnd()) {
        if (!reader.readLine(line, Limit))
            return false;
        if (isSeparator(line)) {
            if (live)
                digests.insert(digestText(digest));
            live = !isDeletedSeparator(line);
            digest = DigestStart;
            continue;
        }
        addToDigest(digest, line);
        addToDigest(digest, "\r\n");
    }
    if (live)
        digests.insert(digestText(digest));
    return !reader.failed();
}

bool storeMessage(
    MailStore& store, const std::string& temporaryPath, const std::string& sender, const std::string& date)
{
    int folder = store.findFolder(IncomingMailTitle);
    if (folder < 0)
        return false;
    store.selectFolder(folder);
    FileHandle source(openFile(temporaryPath, "rb"));
    if (!source)
        return false;
    return store.appendFile(source.get(), ExtractName(sender), date);
}

} // namespace

void resetFetchMailState()
{
    popAddress = 0;
    popPort = 110;
}

void FetchMail(std::string& result, bool readOnly, MailStore& store, FetchFailure* failure)
{
    result.clear();
    FetchFailure why;
    // Judges one command's reply; a failure is kept for the user.
    auto accepted = [&why](const std::string& command, const Reply& reply) {
        if (positive(reply))
            return true;
        why.text = commandFailure(command, reply);
        return false;
    };
    auto loginAccepted = [&why](const std::string& command, const Reply& reply) {
        if (positive(reply))
            return true;
        why.loginRefused = refused(reply);
        why.text
            = why.loginRefused ? "The mail server refused the login: " + reply.text() : commandFailure(command, reply);
        return false;
    };
    Connection conn;
    const Settings& s = settings();

    // No POP host set: nowhere to connect, not even to the last address found.
    if (s.popHost.empty())
        return;
    showStatus("Looking up " + s.popHost);
    lookupHost(s.popHost, popAddress, popPort);
    showStatus("Connecting to POP host " + s.popHost + " (" + addressText(popAddress) + ")");
    // Never found (the lookup has said so): address 0 would reach this machine.
    if (popAddress == 0)
        return;
    const TlsMode tls = tlsModeInForce(s.popTls, "pop-tls", popPort, Pop3sPort);
    if (tls == TlsMode::Invalid)
        return;
    if (!conn.open(popAddress, popPort))
        return;

    bool ok = true;
    int32_t n = 0;
    int32_t retrieved = 0;
    if (!conn.isConnected()) {
        ok = false;
    } else {
        showStatus("Connected to POP host " + s.popHost + " (" + addressText(popAddress) + ")");
        ok = tls != TlsMode::Implicit || secureConnection(conn, s.popHost);
        if (ok) {
            Reply greeting;
            readReply(conn, greeting);
            ok = positive(greeting);
            showStatus(greeting.text());
        }
    }
    if (ok && tls == TlsMode::StartTls)
        ok = startStls(conn, s.popHost);
    if (ok && !clearLoginAllowed(conn, popAddress, s.popHost))
        ok = clearLoginAccepted(conn, s.popHost);
    if (ok)
        ok = loginAccepted("USER", sendCommandShown(conn, "USER " + s.popUsername));
    if (ok) {
        // Never shown: the command carries the password.
        Reply reply = sendCommand(conn, "PASS " + s.popPassword);
        showStatus(reply.text());
        ok = loginAccepted("PASS", reply);
    }
    if (ok) {
        const Reply reply = sendCommandShown(conn, "STAT");
        std::string rest = reply.text();
        std::string word;
        splitFirstWord(word, rest);
        ok = accepted("STAT", reply);
        // A count that does not fit, or none, is no count: taken as it came
        // it wrapped to "no mail" or to a run of RETRs that never ends.
        const std::optional<int32_t> count = takeCheckedNumber(rest);
        if (ok && (!count || *count < 0)) {
            reportError("The POP3 server's message count is not a number: " + reply.text());
            ok = false;
        }
        n = ok ? *count : 0;
    }

    // Read-only: the unique ids of the messages, where the server has UIDL,
    // tell which ones an earlier read-only fetch stored already; without
    // UIDL only a "Status: RO" header keeps a message from being fetched
    // again.
    FetchedUids fetched;
    std::map<int32_t, std::string> uids;
    bool haveUids = false;
    if (ok && readOnly) {
        Reply reply = sendCommandShown(conn, "UIDL");
        if (positive(reply)) {
            ok = readUidList(conn, uids)
                && fetched.load(store.mailDir() + FetchedUidsName, popAccount(s.popUsername, s.popHost));
            std::set<std::string> listed;
            for (const auto& entry : uids)
                listed.insert(entry.second);
            ok = ok && fetched.keepOnly(listed);
            haveUids = ok;
        } else {
            // A refusal falls back; a time-out or a lost connection does not.
            ok = refused(reply);
        }
    }

    // Deleting: the server deletes at QUIT, so a fetch cut off before its
    // QUIT was answered leaves on the server every message it stored. The
    // digests of those are kept until a QUIT is answered, and the next fetch
    // deletes such a message without storing it a second time.
    // A digest is recorded before its message is stored, so a fetch killed
    // between the two leaves no stored message unrecorded; a recorded one
    // counts as stored only when "Incoming Mail" holds it whole.
    FetchedUids unconfirmed;
    std::set<std::string> inFolder;
    if (ok && !readOnly)
        ok = unconfirmed.load(store.mailDir() + UnconfirmedDeletesName, popAccount(s.popUsername, s.popHost));
    if (ok && !readOnly && !unconfirmed.empty()) {
        const int incoming = store.findFolder(IncomingMailTitle);
        if (incoming >= 0)
            ok = storedDigests(store.folderPath(*store.folders().at(incoming)), inFolder);
    }

    const std::string temporaryPath = store.mailDir() + PopTemporaryName;
    for (int32_t i = 1; ok && i <= n; ++i) {
        std::string uid;
        if (haveUids) {
            auto listed = uids.find(i);
            if (listed != uids.end())
                uid = listed->second;
            if (!uid.empty() && fetched.contains(uid))
                continue;
        }
        if (readOnly) {
            const std::string top = "TOP " + numberText(i) + " 0";
            ok = accepted(top, sendCommandShown(conn, top));
            if (!ok)
                break;
            bool marked = markedRead(conn, i, ok);
            if (!ok)
                break;
            if (marked)
                continue;
        }
        FileHandle temporary(openPrivateFile(temporaryPath, "wb"));
        if (!temporary) {
            ok = false;
            break;
        }
        const std::string retrieve = "RETR " + numberText(i);
        ok = accepted(retrieve, sendCommandShown(conn, retrieve));
        std::string sender, date;
        uint64_t digest = DigestStart;
        if (ok)
            ok = receiveMessage(conn, temporary.get(), i, sender, date, digest);
        ok = closeFile(temporary) && ok;
        const std::string digestLine = digestText(digest);
        const bool storedBefore = !readOnly && inFolder.count(digestLine) && unconfirmed.contains(digestLine);
        if (ok && !readOnly && !storedBefore)
            ok = unconfirmed.add(digestLine);
        if (ok && !storedBefore)
            ok = storeMessage(store, temporaryPath, sender, date);
        // Recorded once stored: a fetch that stops later must not store it
        // again next time.
        if (ok && !uid.empty())
            ok = fetched.add(uid);
        if (ok && !readOnly) {
            const std::string remove = "DELE " + numberText(i);
            ok = accepted(remove, sendCommandShown(conn, remove));
        }
        if (ok)
            ++retrieved;
    }

    if (conn.isConnected()) {
        // After a refusal the status line keeps the server's reason, which
        // "Error retrieving mail" does not give; the QUIT's "+OK" would
        // replace it.
        const Reply quitReply = ok ? sendCommandShown(conn, "QUIT") : sendCommand(conn, "QUIT");
        const bool quitAnswered = positive(quitReply);
        // Whatever was deleted is gone from the server now.
        if (quitAnswered && !readOnly && !unconfirmed.empty() && !unconfirmed.forgetAll())
            ok = false;
    }
    conn.close();
    if (!ok && failure)
        *failure = why;
    if (ok) {
        clearProgress();
        result = retrieved > 0 ? numberText(retrieved) + " of " + numberText(n) + " messages retrieved."
                               : "You have no mail.";
    }
}
