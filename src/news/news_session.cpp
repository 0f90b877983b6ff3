#include "news/news_session.h"

#include "net/clear_login.h"
#include "net/command_exchange.h"
#include "net/compress_start.h"
#include "net/connection.h"
#include "net/resolver.h"
#include "net/tls_start.h"
#include "net/user_feedback.h"
#include "settings/news_server.h"
#include "settings/settings.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

NewsSession::NewsSession(Connection& connection)
    : m_connection(connection)
{
}

NewsSession::~NewsSession() = default;

namespace {

// STARTTLS and the handshake; on failure, reported, the connection closed
// and text the text for the caller.
bool startNewsTls(Connection& conn, const std::string& host, std::string& text)
{
    const Reply reply = sendCommandShown(conn, "STARTTLS");
    text = reply.text();
    if (!replyIs(reply, 382)) {
        refuseUpgrade(conn, host, "STARTTLS", reply);
        return false;
    }
    if (!secureConnection(conn, host)) {
        text = "Not allowed to connect";
        return false;
    }
    return true;
}

enum class LoginWay { Login, WithoutLogin, Failed };

// Whether the stored login may go on conn (see net/clear_login.h). When the
// user chose to encrypt, STARTTLS is done here and remembered in nntp-tls,
// so the next connection encrypts before it logs in. Failed: the upgrade
// did not work, text says why, and the connection is closed.
LoginWay newsLoginWay(Connection& conn, uint32_t address, const std::string& host, std::string& text)
{
    if (clearLoginAllowed(conn, address, host))
        return LoginWay::Login;
    const bool offered = capabilityOffered(conn, "CAPABILITIES", "101", "STARTTLS");
    switch (decideClearLogin("news", host, offered)) {
    case ClearLogin::Send:
        return LoginWay::Login;
    case ClearLogin::Refuse:
        return LoginWay::WithoutLogin;
    case ClearLogin::StartTls:
        break;
    }
    if (!startNewsTls(conn, host, text))
        return LoginWay::Failed;
    settings().nntpTls = TlsMode::StartTls;
    return LoginWay::Login;
}

} // namespace

NewsSession::OpenResult NewsSession::open()
{
    m_serverGroup.clear();
    bool lost = false;
    OpenResult result = connectToServer(lost);
    // A server that hangs up right after its greeting gets one more try, as
    // a command would.
    if (!result.ok && lost)
        result = connectToServer(lost);
    m_sessionOpen = result.ok;
    return result;
}

NewsSession::OpenResult NewsSession::connectToServer(bool& lost)
{
    OpenResult result;
    lost = false;
    result.text = "Not allowed to connect";
    m_scan.forgetServerOffer();
    const std::string& host = newsServerHost(settings());
    auto failed = [&](OpenFailure failure) {
        result.failure = openFailureText(failure, host, m_serverPort);
        return result;
    };
    // No news host (a first start whose Setup was cancelled): nothing to look
    // up and nowhere to connect.
    if (host.empty())
        return failed(OpenFailure::NoHost);
    showStatus("Looking up " + host);
    // A name not found keeps the address found before, if any.
    const LookupOutcome found = resolveHost(host, m_serverAddress, m_serverPort);
    if (found == LookupOutcome::Cancelled)
        return failed(OpenFailure::Cancelled);
    std::string where = host + " (" + addressText(m_serverAddress) + ")";
    const TlsMode tls = tlsModeInForce(settings().nntpTls, "nntp-tls", m_serverPort, NntpsPort);
    if (tls == TlsMode::Invalid) {
        result.text = "Not allowed to connect";
        return result;
    }
    // Never found. Address 0 would reach whatever listens on this machine.
    if (m_serverAddress == 0)
        return failed(found == LookupOutcome::NoAnswer ? OpenFailure::NameServerSilent : OpenFailure::NameNotFound);
    showStatus("Connecting to NNTP host " + where);
    if (!m_connection.open(m_serverAddress, m_serverPort) || !m_connection.isConnected()) {
        switch (m_connection.endpoint().connectOutcome) {
        case ConnectOutcome::Refused:
            return failed(OpenFailure::Refused);
        case ConnectOutcome::TimedOut:
            return failed(OpenFailure::TimedOut);
        case ConnectOutcome::Cancelled:
            return failed(OpenFailure::Cancelled);
        default:
            return failed(OpenFailure::Unreachable);
        }
    }
    showStatus("Connected to NNTP host " + where);
    if (tls == TlsMode::Implicit && !secureConnection(m_connection, host)) {
        result.text = "Not allowed to connect";
        return result;
    }

    // Read as any reply: a greeting longer than a line is read to its end
    // (up to the bound), so its rest is never taken for the next reply.
    Reply greetingReply;
    readReply(m_connection, greetingReply);
    result.text = greetingReply.text();
    showStatus(result.text);
    if (replyCode(greetingReply) / 100 != 2)
        return result;
    if (!m_connection.isConnected())
        return result;
    std::string upgradeReply;
    if (tls == TlsMode::StartTls && !startNewsTls(m_connection, host, upgradeReply)) {
        result.text = upgradeReply;
        return result;
    }
    const std::string greeting = result.text;

    // At once: a server drops a reader that sends nothing for a while after
    // the greeting (INN after 10 s) and gives it the longer idle limit from
    // the first command on. Before AUTHINFO, which MODE READER may not follow.
    // Its reply does not matter: a server that does not know it reads already.
    Reply reply = sendCommand(m_connection, "MODE READER");
    if (connectionLost(reply)) {
        m_connection.close();
        lost = true;
        result.text = reply.text();
        return result;
    }

    // A link to another server connects without the stored login; that
    // server's 480 then tells the user it wants one.
    const std::string& user = settings().nntpUsername;
    LoginWay way = LoginWay::WithoutLogin;
    std::string refusal;
    if (!user.empty() && storedNewsLoginApplies(settings()))
        way = newsLoginWay(m_connection, m_serverAddress, host, refusal);
    if (way == LoginWay::Failed) {
        m_connection.close();
        result.text = refusal;
        return result;
    }
    if (way == LoginWay::Login) {
        reply = sendCommand(m_connection, "AUTHINFO USER " + user);
        bool asked = replyCode(reply) / 100 == 3;
        if (asked) {
            reply = sendCommand(m_connection, "AUTHINFO PASS " + settings().nntpPassword);
            showStatus(reply.text());
        }
        // Any other answer to AUTHINFO USER leaves the session open, but not
        // one that never came.
        lost = connectionLost(reply);
        if (lost || (asked && replyCode(reply) / 100 != 2)) {
            m_connection.close();
            result.text = reply.text();
            return result;
        }
    }
    // Last: no login may follow it.
    if (settings().nntpCompress && startNewsCompression(m_connection, reply) == CompressStart::Lost) {
        lost = true;
        result.text = reply.text();
        return result;
    }
    result.text = greeting;
    result.ok = true;
    return result;
}

std::string NewsSession::close()
{
    m_sessionOpen = false;
    m_serverGroup.clear();
    std::string text;
    if (m_connection.isConnected())
        m_connection.writeLine("QUIT");
    if (m_connection.isConnected()) {
        bool complete = false;
        if (!m_connection.readLine(text, 255, complete))
            text.clear();
    }
    m_connection.close();
    return text;
}

bool NewsSession::connectionLost(const Reply& reply)
{
    // 400: the server's notice that it is closing the connection.
    return replyLost(reply) || replyIs(reply, 400);
}

Reply NewsSession::command(const std::string& line, Shown shown)
{
    return command(std::vector<std::string> { line }, shown);
}

Reply NewsSession::command(const std::vector<std::string>& lines, Shown shown)
{
    auto send = [this, &lines, shown] {
        if (lines.size() > 1)
            return sendCommands(m_connection, lines);
        return shown == Shown::Yes ? sendCommandShown(m_connection, lines.front())
                                   : sendCommand(m_connection, lines.front());
    };
    Reply reply = send();
    // Never connected, or given up: say how to connect again.
    if (!m_sessionOpen)
        return reply.failure() == ReplyFailure::NotConnected ? Reply::failed(ReplyFailure::NotConnected, ReplyNotOpen)
                                                             : reply;
    if (!connectionLost(reply))
        return reply;
    if (!reconnect(lines.front(), reply))
        return reply;
    reply = send();
    if (connectionLost(reply)) {
        m_connection.close();
        reply = Reply::failed(ReplyFailure::GivenUp, ReplyServerLost);
    }
    return reply;
}

bool NewsSession::reconnect(const std::string& line, Reply& reply)
{
    // Also after a time-out with the connection still open: a reply that may
    // still come would be taken for the answer to the next command.
    m_connection.close();
    bool lost = false;
    if (!connectToServer(lost).ok) {
        m_connection.close();
        reply = Reply::failed(ReplyFailure::GivenUp, ReplyServerLost);
        return false;
    }
    // Article numbers and XHDR ranges mean something only in the group the
    // server had selected; a GROUP command selects its own.
    if (m_serverGroup.empty() || line.rfind("GROUP ", 0) == 0)
        return true;
    Reply selected = sendCommand(m_connection, "GROUP " + m_serverGroup);
    if (connectionLost(selected)) {
        m_connection.close();
        reply = Reply::failed(ReplyFailure::GivenUp, ReplyServerLost);
        return false;
    }
    if (!replyIs(selected, 211)) {
        // The group went away meanwhile: that reply is the answer.
        m_serverGroup.clear();
        reply = selected;
        return false;
    }
    return true;
}

NewsSession::GroupReply NewsSession::groupCommand(const GroupEntry& group)
{
    GroupReply result;
    Reply reply = command("GROUP " + std::string(group.name()));
    if (reportUnexpectedReply(reply, 211))
        return result;
    m_serverGroup = group.name();
    std::string numbers = reply.text();
    takeNumber(numbers);
    // Numbers that do not fit are no numbers: wrapped, they made a scan of
    // the wrong range.
    const std::optional<int32_t> count = takeCheckedNumber(numbers);
    const std::optional<int32_t> first = takeCheckedNumber(numbers);
    const std::optional<int32_t> last = takeCheckedNumber(numbers);
    if (!count || !first || !last) {
        reportError("The server's group numbers cannot be read: " + reply.text());
        return result;
    }
    result.count = *count;
    result.first = *first;
    result.last = *last;
    result.ok = true;
    return result;
}
