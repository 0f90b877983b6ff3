// Posting an article.
#include <cstdio>
#include <vector>

#include "message/new_message_id.h"
#include "message/post_log.h"
#include "mime/encoded_words.h"
#include "mime/outgoing_body.h"
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/date_text.h"
#include "net/resolver.h"
#include "net/time_client.h"
#include "net/user_feedback.h"
#include "news/article_poster.h"
#include "news/news_session.h"
#include "platform/files/host_path.h"
#include "settings/settings.h"
#include "text/control_characters.h"
#include "text/fileutil.h"
#include "text/textutil.h"

namespace {

// The lines of a text file (LF or CR LF ends a line), up to its end or the
// first input error; nothing when it cannot be opened.
std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> lines;
    FILE* file = openFile(path, "rb");
    if (!file)
        return lines;
    std::string line;
    bool open = false;
    int c;
    while ((c = std::getc(file)) != EOF) {
        open = true;
        // CR LF, a lone LF and a lone CR each end a line: the connection
        // sends no line that holds a line break.
        if (c == '\r') {
            const int next = std::getc(file);
            if (next != '\n' && next != EOF)
                std::ungetc(next, file);
        }
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(line));
            line.clear();
            open = false;
        } else {
            line += char(c);
        }
    }
    if (open && !std::ferror(file))
        lines.push_back(std::move(line));
    std::fclose(file);
    return lines;
}

// Every header value of the article, checked before POST: a value from
// outside (a Subject being answered) must not split its header line, and a
// line the connection refused half way would leave half an article (body
// lines cannot hold a line break: fileLines ends a line at each). False,
// with the reason reported, when one is refused.
bool checkOutgoing(const PostHeaders& headers, const std::string& path)
{
    const Settings& s = settings();
    const std::string_view broken = firstValueNotOneLine({ { "Newsgroups", headers.newsgroups },
        { "Subject", headers.subject }, { "Keywords", headers.keywords }, { "Summary", headers.summary },
        { "References", headers.references }, { "Distribution", headers.distribution }, { "Control", headers.control },
        { "full name", s.fullname }, { "organization", s.organization }, { "Path", path }, { "user name", s.user },
        { "site", s.site }, { "X-Newsreader", s.newsreaderId } });
    if (!broken.empty()) {
        reportError("The " + std::string(broken) + " holds a line break or a control character; nothing was posted");
        return false;
    }
    return true;
}

} // namespace

ArticlePoster::ArticlePoster(NewsSession& session)
    : m_session(session)
{
}

bool ArticlePoster::post(const PostHeaders& headers, const std::string& bodyPath)
{
    m_postReply.clear();
    const Settings& s = settings();
    std::string host;
    if (!reverseLookup(s.net.ownAddress, host) || host.empty())
        host = s.site;
    std::string path = host + "!" + s.user;

    std::vector<std::string> body;
    if (!bodyPath.empty())
        body = fileLines(bodyPath);
    std::vector<std::string> signature;
    if (!s.signame.empty() && fileExists(s.signame))
        signature = fileLines(s.signame);
    if (!checkOutgoing(headers, path))
        return false;

    Reply reply = m_session.command("POST", NewsSession::Shown::Yes);
    if (!replyIs(reply, 340)) {
        m_postReply = reply.text();
        return false;
    }
    setProgress("Posting");

    // Text that is not pure ASCII goes out as UTF-8: encoded words in the
    // header, the body as 8-bit bytes under MIME headers that say so.
    std::string from = s.user + "@" + s.site;
    if (!s.fullname.empty())
        from += " (" + encodeHeaderText(s.fullname) + ")";
    std::string messageId = makeMessageId(timeServerNow());
    const bool headerEightBit = holdsEightBit(s.fullname) || holdsEightBit(headers.subject)
        || holdsEightBit(headers.keywords) || holdsEightBit(headers.summary) || holdsEightBit(s.organization);
    body.insert(body.end(), signature.begin(), signature.end());
    const OutgoingBody outgoing = outgoingBody(std::move(body), headerEightBit);

    PostLogWriter sender(m_session.connection(), s.maildir);
    sender.send("Path: " + path);
    sender.sendHeader("Newsgroups: " + headers.newsgroups);
    sender.sendHeader("From: " + from);
    sender.sendHeader("Subject: " + encodeHeaderText(headers.subject));
    sender.send("Date: " + dateHeaderNow());
    sender.send("Message-ID: " + messageId);
    sender.send("Lines: " + numberText(int32_t(outgoing.lines.size())));
    auto optional = [&sender](const char* name, const std::string& value) {
        if (!value.empty())
            sender.sendHeader(name + value);
    };
    optional("Keywords: ", encodeHeaderText(headers.keywords));
    optional("Summary: ", encodeHeaderText(headers.summary));
    optional("References: ", headers.references);
    optional("Organization: ", encodeHeaderText(s.organization));
    optional("Distribution: ", headers.distribution);
    optional("Control: ", headers.control);
    sender.send("X-Newsreader: " + s.newsreaderId);
    for (const std::string& line : outgoing.headerLines)
        sender.send(line);
    sender.send("");
    for (const std::string& line : outgoing.lines)
        sender.sendStuffed(line);
    sender.send(".");

    showStatus("Posting being sent - please wait a while");
    readReply(m_session.connection(), reply);
    showStatus(reply.text());
    m_postReply = reply.text();
    bool accepted = replyIs(reply, 240);
    clearProgress();
    return accepted;
}
