#pragma once
// The client side of the conversation with the news server and the root of
// all news state held in memory. The session holds the conversation (open,
// close, the commands and the reconnect), the current group with its article
// index and the text of the current article; its parts hold the rest: the
// known groups, the read state, the scan and posting. The public calls of
// the parts are also calls of the session, for its callers.
//
// Ownership: the session refers to its Connection, which the news window
// creates before the session and destroys after it. The session owns its
// parts; currentGroup refers to an entry of the known groups' allGroups;
// currentArticle refers to an item of articles.
#include <cstdint>
#include <string>
#include <vector>

#include "message/article_text.h"
#include "message/display_options.h"
#include "net/reply.h"
#include "news/article_index.h"
#include "news/article_poster.h"
#include "news/group_list.h"
#include "news/group_scan.h"
#include "news/known_groups.h"
#include "news/open_failure.h"
#include "news/post_headers.h"
#include "news/read_state_store.h"

class Connection;

// The text of the reply a session command gets when the server dropped the
// connection and one reconnect could not bring it back (ReplyFailure::GivenUp);
// like the replies that never came in the command exchange it has no reply
// code, so the caller's check shows it.
inline constexpr const char* ReplyServerLost = "The news server closed the connection and could not be reached again";
// The last line of an article whose end never came, and the status then.
inline constexpr const char* ArticleCutOffNotice
    = "[The article was cut off: the connection to the news server was lost]";
// How much of a MIME article's body is kept for decoding and saving parts:
// the whole body is held while it is decoded, so a body without bound would
// take the machine's memory. A news article is seldom more than a few
// megabytes; the rest of a longer one is not fetched.
inline constexpr size_t MimeBodyLimitMegabytes = 16;
// The last line of a MIME article longer than that.
std::string articleOverLimitNotice();

class NewsSession {
public:
    explicit NewsSession(Connection& connection);
    ~NewsSession();
    NewsSession(const NewsSession&) = delete;
    NewsSession& operator=(const NewsSession&) = delete;

    // --- Session -----------------------------------------------------------
    struct OpenResult {
        bool ok = false;
        std::string text; // the greeting, "Not allowed to connect" or the last line received
        // Unless ok: what to tell the user (see openFailureText); empty when
        // the user cancelled.
        std::string failure = "Unable to open NNTP";
    };
    // Connects to the nntp-host setting and checks the greeting, sends MODE
    // READER at once (it switches a transit server to reading and starts the
    // server's longer idle limit) and, with an nntp-username set, logs in with
    // AUTHINFO. A refused greeting leaves the connection open for close to
    // end. An empty host or one that never resolved connects nowhere.
    OpenResult open();
    // Sends QUIT when connected, returns the reply (empty when the connection
    // was already gone) and closes the connection in every case. After close
    // the session no longer reconnects by itself.
    std::string close();

    struct GroupReply {
        bool ok = false;
        int32_t count = 0, first = 0, last = 0;
    };
    // GROUP; any reply but 211 is reported and gives ok false.
    GroupReply groupCommand(const GroupEntry& group);

    // --- Read state (NEWS.INI) ---------------------------------------------
    void loadReadState(const std::string& path) { m_readState.load(path); }
    bool saveReadState(const std::string& path, SaveProgress progress = SaveProgress::Shown)
    {
        return m_readState.save(path, progress);
    }
    void markAllRead() { m_readState.markAllRead(); }
    void unreadLast(int32_t k) { m_readState.unreadLast(k); }
    void catchUp() { m_readState.catchUp(); }
    void markArticle(int index, bool read) { m_readState.markArticle(index, read); }
    bool isArticleRead(int index) { return m_readState.isArticleRead(index); }

    // --- Scan and article index ---------------------------------------------
    void selectGroup(int index);
    void scanGroup() { m_scan.scanGroup(); }
    void selectArticle(int index);
    int32_t articleNumber(int index) const;
    std::string formatArticleLine(int index, int format, int maxLength, int authorWidth);
    void threadArticles(ThreadBy by) { m_scan.threadArticles(by); }
    // Scores the listed articles again after the score file changed (a rule
    // was added): killed ones leave the list, low ones are marked read, high
    // ones marked. The current article stays current unless it was killed.
    // False when the server did not answer a header the rules need.
    bool rescoreArticles() { return m_scan.rescoreArticles(); }
    // The listed article's values for a new score rule. False when the
    // server did not answer (reported) or the index is outside the list.
    bool scoreTarget(int index, ScoreTarget& target) { return m_scan.scoreTarget(index, target); }

    // --- Article text ---------------------------------------------------------
    // The current article into articleText. Whole: it came to its end.
    // CutOff: the connection was lost or went silent on the way; what came is
    // shown, followed by ArticleCutOffNotice, which is also the status.
    // Failed: the server refused it (reported) or it never came.
    enum class Fetched { Whole, CutOff, Failed };
    Fetched fetchArticle(Wrap wrap, Headers headers, Rot13 rot13, int width);
    enum class Lookup { Shown, Unknown, Failed };
    // ARTICLE by message ID (with its angle brackets), into articleText as
    // fetchArticle does; the current group and article stay as they are.
    // Unknown: the server has no such article (430), which the caller tells
    // the user; any other refusal has been reported and gives Failed.
    Lookup fetchArticleById(const std::string& messageId, Wrap wrap, Headers headers, Rot13 rot13, int width);

    // --- Posting ----------------------------------------------------------------
    bool post(const PostHeaders& headers, const std::string& bodyPath) { return m_poster.post(headers, bodyPath); }
    const std::string& lastPostReply() const { return m_poster.lastPostReply(); }

    // --- Known groups and subscriptions (NEWS.GRP) ----------------------------
    void loadKnownGroups(const std::string& path) { m_knownGroups.load(path); }
    void saveKnownGroups(const std::string& path) { m_knownGroups.save(path); }
    void mergeGroupList() { m_knownGroups.mergeGroupList(); }
    bool mergeNewGroups() { return m_knownGroups.mergeNewGroups(); }
    bool refreshGroupList() { return m_knownGroups.refreshGroupList(); }
    void setSubscribed(const std::string& name, bool subscribed) { m_knownGroups.setSubscribed(name, subscribed); }
    bool subscribeForSession(const std::string& name) { return m_knownGroups.subscribeForSession(name); }
    void zapSubscribed() { m_knownGroups.zapSubscribed(); }
    void discardUnsubscribed() { m_knownGroups.discardUnsubscribed(); }

    // --- Parts --------------------------------------------------------------------
    KnownGroups& knownGroups() { return m_knownGroups; }
    ReadStateStore& readState() { return m_readState; }
    GroupScan& scan() { return m_scan; }
    ArticlePoster& poster() { return m_poster; }

    // --- State ------------------------------------------------------------------
    Connection& connection() { return m_connection; }
    GroupList& allGroups() { return m_knownGroups.allGroups(); }
    GroupRefList& subscribedGroups() { return m_knownGroups.subscribedGroups(); }
    GroupEntry* currentGroup() const { return m_currentGroup; }
    ArticleIndex& articles() { return m_articles; }
    ArticleItem* currentArticle() const { return m_currentArticle; }
    ArticleText& articleText() { return m_articleText; }
    bool groupListComplete() const { return m_knownGroups.groupListComplete(); }
    bool modified() const { return m_readState.modified(); }
    void setModified(bool on) { m_readState.setModified(on); }
    int32_t currentGroupIndex() const { return m_currentGroupIndex; }
    int32_t currentArticleIndex() const { return m_currentArticleIndex; }
    int32_t newGroupsDate() const { return m_knownGroups.newGroupsDate(); }

    // --- For the parts -------------------------------------------------------------
    enum class Shown { No, Yes };
    // Every command of the session whose reply comes first goes through here.
    // When the reply shows the server dropped the connection (it never came,
    // the connection was closed, or the closing notice 400) on a session that was
    // open, the session reconnects once (greeting, MODE READER, AUTHINFO, and
    // GROUP of the group the server had selected) and sends the command
    // again; when that fails too the reply is given up (ReplyServerLost).
    // Never for a reply that follows lines the caller already read. On a
    // session that is not open, a reply that never came for want of a
    // connection reads ReplyNotOpen.
    Reply command(const std::string& line, Shown shown = Shown::No);
    // As command, for a batch written at once; the reply is the first
    // command's, the others follow with readReply.
    Reply command(const std::vector<std::string>& lines, Shown shown = Shown::No);
    // No article listed, none current, no article text.
    void emptyArticles();
    // No group is current any more; its articles stay listed.
    void leaveCurrentGroup();
    // The subscribed list moved under the current group: keep its index true.
    void currentGroupMoved();
    // The article index moved under the current article: keep its index true.
    void currentArticleMoved();
    // Articles left the index under the current article: it stays current
    // when `number` is still listed, else none is.
    void currentArticleKept(int32_t number);

private:
    bool connectionLost(const Reply& reply);
    // The steps of open, also used to reconnect; lost tells that the server
    // closed the connection after its greeting.
    OpenResult connectToServer(bool& lost);
    // Reconnects and selects the server's group again; false with the reply
    // to give the caller when that did not work.
    bool reconnect(const std::string& line, Reply& reply);
    // Reads the article after its 220 reply into articleText.
    // False when the article was cut off (see Fetched::CutOff).
    bool readArticle(Wrap wrap, Headers headers, Rot13 rot13, int width);
    void showCutOff();

    Connection& m_connection;
    GroupEntry* m_currentGroup = nullptr;
    ArticleIndex m_articles;
    ArticleItem* m_currentArticle = nullptr;
    ArticleText m_articleText;
    int32_t m_currentGroupIndex = -1;
    int32_t m_currentArticleIndex = -1;
    // Opened and not closed by the user: a dropped connection is reconnected.
    bool m_sessionOpen = false;
    // The group the server has selected on this connection, selected again
    // after a reconnect.
    std::string m_serverGroup;
    uint32_t m_serverAddress = 0;
    uint16_t m_serverPort = 119;
    ReadStateStore m_readState { *this };
    KnownGroups m_knownGroups { *this };
    GroupScan m_scan { *this };
    ArticlePoster m_poster { *this };
};
