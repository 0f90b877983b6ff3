#pragma once
// The client side of the conversation with the news server and the root of
// all news state held in memory: the group lists and read state, the article
// index of the current group and the text of the current article.
//
// Ownership: the session refers to its Connection, which the news window
// creates before the session and destroys after it. allGroups owns every
// GroupEntry; subscribedGroups and currentGroup refer to entries of it;
// currentArticle refers to an item of articles.
#include <cstdint>
#include <string>
#include <vector>

#include "message/article_text.h"
#include "message/display_options.h"
#include "news/article_index.h"
#include "news/group_list.h"
#include "news/open_failure.h"
#include "news/overview.h"
#include "news/scan_scoring.h"

class Connection;

// The reply a session command gets when the server dropped the connection and
// one reconnect could not bring it back; like the stand-ins of the command
// exchange it matches no reply code, so the caller's check shows it.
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

// A save while the user reads leaves the status line as it is.
enum class SaveProgress { Shown, Quiet };

// Header values of an article to post; empty ones are left out, except
// Newsgroups and Subject, which are always sent. Each is sent whole, its
// header line folded where it is long.
struct PostHeaders {
    std::string newsgroups;
    std::string subject;
    std::string keywords;
    std::string summary;
    std::string references;
    std::string distribution;
    std::string control;
};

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
    void loadReadState(const std::string& path);
    // Replaces the file in one step; a failure is reported and keeps the
    // state modified, so the next save tries again. True when it was written.
    bool saveReadState(const std::string& path, SaveProgress progress = SaveProgress::Shown);
    // Every article of the current group counts as read.
    void markAllRead();
    // k <= 0: every article unread; otherwise the k articles below the oldest
    // unread one (or below readTo) become unread too.
    void unreadLast(int32_t k);
    void catchUp();

    // --- Scan and article index ---------------------------------------------
    void selectGroup(int index);
    void scanGroup();
    void selectArticle(int index);
    int32_t articleNumber(int index) const;
    // Marks in the current group and in every subscribed group its Xref names.
    void markArticle(int index, bool read);
    bool isArticleRead(int index);
    std::string formatArticleLine(int index, int format, int maxLength, int authorWidth);
    // Arranges the listed articles by References (fetching message IDs and
    // References of the listed range with XHDR first, once per scan) or by
    // subject again. A server that refuses those XHDR commands leaves every
    // article to the subject rule. The current article stays current, at its
    // new index.
    void threadArticles(ThreadBy by);
    // Scores the listed articles again after the score file changed (a rule
    // was added): killed ones leave the list, low ones are marked read, high
    // ones marked. The current article stays current unless it was killed.
    // False when the server did not answer a header the rules need.
    bool rescoreArticles();
    // The listed article's values for a new score rule. False when the
    // server did not answer (reported) or the index is outside the list.
    bool scoreTarget(int index, ScoreTarget& target);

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
    // bodyPath empty: an article without body. True when the server took it (240).
    bool post(const PostHeaders& headers, const std::string& bodyPath);

    // --- Known groups and subscriptions (NEWS.GRP) ----------------------------
    void loadKnownGroups(const std::string& path);
    void saveKnownGroups(const std::string& path);
    void mergeGroupList();
    bool mergeNewGroups();
    bool refreshGroupList();
    void setSubscribed(const std::string& name, bool subscribed);
    // Lists the group with the subscribed ones for this session only (a
    // news: link names it); it becomes known if it was not. NEWS.INI keeps
    // it unsubscribed unless setSubscribed subscribes it. A group already
    // subscribed stays as it is. False (reported) when the lists are full.
    bool subscribeForSession(const std::string& name);
    void zapSubscribed();
    void discardUnsubscribed();

    // --- State ------------------------------------------------------------------
    Connection& connection() { return m_connection; }
    GroupList& allGroups() { return m_allGroups; }
    GroupRefList& subscribedGroups() { return m_subscribedGroups; }
    GroupEntry* currentGroup() const { return m_currentGroup; }
    ArticleIndex& articles() { return m_articles; }
    ArticleItem* currentArticle() const { return m_currentArticle; }
    ArticleText& articleText() { return m_articleText; }
    bool groupListComplete() const { return m_groupListComplete; }
    bool modified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }
    int32_t currentGroupIndex() const { return m_currentGroupIndex; }
    int32_t currentArticleIndex() const { return m_currentArticleIndex; }
    int32_t newGroupsDate() const { return m_newGroupsDate; }

private:
    enum class Shown { No, Yes };
    // Every command of the session whose reply comes first goes through here.
    // When the reply shows the server dropped the connection (it never came,
    // "580 Not connected", or the closing notice 400) on a session that was
    // open, the session reconnects once (greeting, MODE READER, AUTHINFO, and
    // GROUP of the group the server had selected) and sends the command
    // again; when that fails too the reply is ReplyServerLost. Never for a
    // reply that follows lines the caller already read. On a session that is
    // not open, "580 Not connected" becomes ReplyNotOpen.
    std::string command(const std::string& line, Shown shown = Shown::No);
    // As command, for a batch written at once; the reply is the first
    // command's, the others follow with readReply.
    std::string command(const std::vector<std::string>& lines, Shown shown = Shown::No);
    bool connectionLost(const std::string& reply);
    // The steps of open, also used to reconnect; lost tells that the server
    // closed the connection after its greeting.
    OpenResult connectToServer(bool& lost);
    // Reconnects and selects the server's group again; false with the reply
    // to give the caller when that did not work.
    bool reconnect(const std::string& line, std::string& reply);
    void emptyArticles();
    // Reads the article after its 220 reply into articleText.
    // False when the article was cut off (see Fetched::CutOff).
    bool readArticle(Wrap wrap, Headers headers, Rot13 rot13, int width);
    void showCutOff();
    // Adds an unread number, reporting a set that could not take it.
    void addUnread(ReadState& state, int32_t n);
    void markInGroup(GroupEntry& group, int32_t n, bool read);
    // Inserts a new, unsubscribed entry named `name` unless it is known or
    // memory is low; sets memoryLow on overflow or a reserve in use.
    GroupEntry* addKnownGroup(const std::string& name, bool& memoryLow);
    bool fetchThreadHeaders();
    bool scanBatch(int32_t from, int32_t to, int32_t& last, bool& memoryLow);
    // True when the article is to be listed: above readTo or in the unread set.
    static bool isUnreadInScan(const ReadState& state, int32_t number);
    // Inserts a scanned article and adds it to the unread set; on overflow or
    // a reserve in use releases it, sets memoryLow and lowers last below it.
    ArticleItem* listArticle(ReadState& state, std::unique_ptr<ArticleItem>& item, int32_t& last, bool& memoryLow);
    // Asks the server once per connection whether the scan can take its
    // values from the overview. False when a reply never came (reported).
    bool probeOverview();
    // Lists `from` to `last` from the overview, in steps, each request written
    // before the reply ahead of it is read. False when a reply or line never
    // came (reported). A refused request leaves `from` at its range for the
    // header batches; otherwise `from` ends above `last`.
    bool scanOverview(int64_t& from, int32_t& last, bool& memoryLow);
    bool readHeaderReply(
        const char* header, const std::string& request, bool send, ArticleItem** batch, int batchCount);

    Connection& m_connection;
    GroupList m_allGroups;
    GroupRefList m_subscribedGroups;
    GroupEntry* m_currentGroup = nullptr;
    ArticleIndex m_articles;
    ArticleItem* m_currentArticle = nullptr;
    ArticleText m_articleText;
    bool m_groupListComplete = false;
    bool m_modified = false;
    int32_t m_currentGroupIndex = -1;
    int32_t m_currentArticleIndex = -1;
    int32_t m_newGroupsDate = 700101;
    // Opened and not closed by the user: a dropped connection is reconnected.
    bool m_sessionOpen = false;
    // The group the server has selected on this connection, selected again
    // after a reconnect.
    std::string m_serverGroup;
    uint32_t m_serverAddress = 0;
    uint16_t m_serverPort = 119;
    // What the server of this connection offers for the scan; found out by
    // the first scan after open.
    enum class OverviewOffer : uint8_t { Unknown, Over, Xover, None };
    OverviewOffer m_overviewOffer = OverviewOffer::Unknown;
    OverviewFormat m_overviewFormat;
    ScanScoring m_scoring;
};

// Today's date from the PC's clock as YYMMDD (year modulo 100).
int32_t todayAsNewGroupsDate();
