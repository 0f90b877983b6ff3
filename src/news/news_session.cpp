#include "news/news_session.h"

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/resolver.h"
#include "net/user_feedback.h"
#include "settings/settings.h"
#include "text/textutil.h"

NewsSession::NewsSession(Connection& connection)
    : m_connection(connection)
{
}

NewsSession::~NewsSession()
{
    // The subscribed list only refers to entries of allGroups.
    m_subscribedGroups.clear();
    m_currentGroup = nullptr;
    m_currentArticle = nullptr;
}

namespace {

// The reply's leading number: the word up to the first blank; anything that
// is not a number counts as 0.
int32_t replyCode(const std::string& reply)
{
    return toNumber(firstWord(reply));
}

} // namespace

NewsSession::OpenResult NewsSession::open()
{
    OpenResult result;
    // Another connection may lead to another server.
    m_overviewOffer = OverviewOffer::Unknown;
    const std::string& host = settings().nntpHost;
    showStatus("Looking up " + host);
    lookupHost(host, m_serverAddress, m_serverPort);
    std::string where = host + " (" + addressText(m_serverAddress) + ")";
    showStatus("Connecting to NNTP host " + where);
    if (!m_connection.open(m_serverAddress, m_serverPort) || !m_connection.isConnected()) {
        result.text = "Not allowed to connect";
        return result;
    }
    showStatus("Connected to NNTP host " + where);

    bool complete = false;
    bool read = m_connection.readLine(result.text, 255, complete);
    showStatus(result.text);
    if (!read || replyCode(result.text) / 100 != 2)
        return result;
    if (!m_connection.isConnected())
        return result;

    const std::string& user = settings().nntpUsername;
    if (!user.empty()) {
        std::string reply = sendCommand(m_connection, "AUTHINFO USER " + user);
        if (replyCode(reply) / 100 == 3) {
            reply = sendCommand(m_connection, "AUTHINFO PASS " + settings().nntpPassword);
            showStatus(reply);
            if (replyCode(reply) / 100 != 2) {
                m_connection.close();
                result.text = reply;
                return result;
            }
        }
    }
    result.ok = true;
    return result;
}

std::string NewsSession::close()
{
    std::string text;
    if (m_connection.isConnected())
        m_connection.writeLine("QUIT", 1);
    if (m_connection.isConnected()) {
        bool complete = false;
        if (!m_connection.readLine(text, 255, complete))
            text.clear();
    }
    m_connection.close();
    return text;
}

NewsSession::GroupReply NewsSession::groupCommand(const GroupEntry& group)
{
    GroupReply result;
    std::string reply = sendCommand(m_connection, "GROUP " + group.name());
    if (checkReply(reply, 211))
        return result;
    takeNumber(reply);
    result.count = takeNumber(reply);
    result.first = takeNumber(reply);
    result.last = takeNumber(reply);
    result.ok = true;
    return result;
}

void NewsSession::addUnread(ReadState& state, int32_t n)
{
    if (!state.unread.add(n))
        reportError("Memory low - unable to complete operation");
}

void NewsSession::markInGroup(GroupEntry& group, int32_t n, bool read)
{
    if (!group.markArticle(n, read))
        reportError("Memory low - unable to complete operation");
}
