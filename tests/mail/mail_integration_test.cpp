// FetchMail and SendMail against the stack's Dovecot and Postfix. The steps
// share the one test mailbox, so they run in order inside one test.
#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "mail/send_mail.h"

#include "mail_test_util.h"
#include "mime/encoded_words.h"
#include "mime/mime_body.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "settings/settings.h"
#include "support/directory_listing.h"
#include "support/stack.h"
#include "support/temp_dir.h"
#include "text/fileutil.h"
#include "text/textutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Joins the two ends of a mail exchange for each test: the server's Maildir, which seed() fills
// and waitForDelivery() watches, and a temporary mail directory whose one folder file receives
// what FetchMail stores. The tests check results through the returned text, the raw separators in
// the file, and the store's own scan and load.
class MailStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        maildir = stackValue("CORVANE_POP_MAILDIR");
        // The mailbox paths are built by appending to maildir, so an empty value would make them
        // start at the root of the file system, as in "/new".
        ASSERT_FALSE(maildir.empty());
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        resetSettings(settings());
        // The hook captures this, so TearDown has to clear it before the fixture is destroyed.
        setErrorHook([this](const std::string& text) { errors.push_back(text); });
        setSocketLayerReady(true);
        startNetwork();
        // Tests can run one after another in the same process, so what an earlier test left behind
        // in fetching or sending is reset here.
        resetFetchMailState();
        resetSendMailState();
        Settings& s = settings();
        s.popHost = stackValue("CORVANE_POP_HOST");
        s.popUsername = stackValue("CORVANE_POP_USER");
        s.popPassword = stackValue("CORVANE_POP_PASS");
        s.smtpHost = stackValue("CORVANE_SMTP_HOST");
        s.user = "sender";
        s.site = stackValue("CORVANE_MAIL_DOMAIN");
        s.fullname = "Stack Sender";
        s.maildir = mailDir.path();
        s.timeout = 30;
        // Has to exist before loadFolders() below. Its title line also ends in CRLF, which lets
        // separators() find the first stored message by the line end before it.
        mailDir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
        store.init(mailDir.path());
        store.loadFolders();
        // Counts such as "3 of 3" hold only if the mailbox starts empty, whatever an interrupted
        // run left there.
        emptyMailbox();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp returned early, so this is asked again here.
        if (stackRequired())
            emptyMailbox();
        setErrorHook({});
        setSocketLayerReady(false);
    }

    // Removes the message files and then the files in the mailbox's top directory whose names
    // begin with "dovecot", where the server keeps its own records of the messages. rfind() with
    // position 0 matches only at the start of the name. The unlink results are ignored, so a file
    // that is already gone does no harm.
    void emptyMailbox()
    {
        for (const char* sub : { "new/", "cur/", "tmp/" })
            for (const std::string& name : filesIn(maildir + "/" + sub))
                unlink((maildir + "/" + sub + name).c_str());
        for (const std::string& name : filesIn(maildir))
            if (name.rfind("dovecot", 0) == 0)
                unlink((maildir + "/" + name).c_str());
    }
    // Each text becomes one message, in order (Dovecot orders new mail by the
    // time stamp that begins the file name).
    void seed(const std::vector<std::string>& messages)
    {
        // Stamps start 100 seconds back and rise by one per message. A second seed soon after the
        // first can reuse a stamp range: seeds at T and T+1 start at T-100 and T-99, so the later
        // message may sort among the earlier ones.
        long base = long(time(nullptr)) - 100;
        for (size_t i = 0; i < messages.size(); ++i) {
            std::string name = std::to_string(base + long(i)) + ".M" + std::to_string(seededCount++) + "P"
                + std::to_string(getpid()) + ".seed";
            // Written under tmp/ and renamed into new/ only when complete, as Maildir prescribes,
            // so the server cannot pick up half a message.
            std::string tmp = maildir + "/tmp/" + name;
            FILE* file = std::fopen(tmp.c_str(), "wb");
            // A failed ASSERT returns from seed() only; the calling test goes on and fails at its
            // own checks as well.
            ASSERT_NE(file, nullptr);
            std::fwrite(messages[i].data(), 1, messages[i].size(), file);
            std::fclose(file);
            // The server may run under another user than the test, and it has to read this file.
            chmod(tmp.c_str(), 0666);
            ASSERT_EQ(rename(tmp.c_str(), (maildir + "/new/" + name).c_str()), 0);
        }
    }
    // Postfix delivers after its 250: wait for the file to appear in new/.
    bool waitForDelivery(int seconds)
    {
        std::string directory = maildir + "/new";
        int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        // The watch is set before the first look at the directory. The other way round, a message
        // arriving between the two would raise no event.
        inotify_add_watch(fd, directory.c_str(), IN_MOVED_TO | IN_CREATE);
        bool arrived = !filesIn(directory).empty();
        time_t deadline = time(nullptr) + seconds;
        while (!arrived && time(nullptr) < deadline) {
            pollfd p { fd, POLLIN, 0 };
            // Waits a second at most, so the deadline is checked regularly even if no event comes.
            // poll() skips a negative descriptor, so if inotify could not be opened this becomes a
            // look once a second.
            if (poll(&p, 1, 1000) > 0) {
                char events[4096];
                // Empties the event queue, or the next poll() would return at once. The descriptor
                // is non-blocking, so read() fails when nothing is left and ends the loop.
                while (read(fd, events, sizeof events) > 0) { }
            }
            arrived = !filesIn(directory).empty();
        }
        close(fd);
        return arrived;
    }
    std::string fetch(bool readOnly)
    {
        // A value FetchMail does not return in these tests, so a call that leaves the result
        // untouched shows up in the comparison.
        std::string result = "unset";
        FetchMail(result, readOnly, store);
        return result;
    }
    std::vector<std::string> separators() const
    {
        std::vector<std::string> lines;
        std::string text = mailDir.read("MAIL0001.MFL");
        size_t at = 0;
        // Finds lines that begin with "From " by the CRLF before them. The search resumes at the
        // line's own CRLF, not after it, so a separator directly below is found too. If the last
        // line has no end, substr() takes the rest and the next find() from npos ends the loop.
        while ((at = text.find("\r\nFrom ", at)) != std::string::npos) {
            size_t end = text.find("\r\n", at + 2);
            lines.push_back(text.substr(at + 2, end - at - 2));
            at = end;
        }
        return lines;
    }

    std::string maildir;
    int seededCount = 0; // keeps the names of later seeds distinct
    TempDir mailDir;
    MailStore store;
    std::vector<std::string> errors;
};

// extraHeader must bring its own CRLF, as "Status: RO\r\n" does, because the next CRLF is the
// empty line that ends the header.
std::string seeded(const std::string& from, const std::string& date, const std::string& subject,
    const std::string& extraHeader, const std::string& body)
{
    return "From: " + from + "\r\nDate: " + date + "\r\nSubject: " + subject + "\r\n" + extraHeader + "\r\n" + body;
}

TEST_F(MailStackTest, FetchStoresSeededMessagesAndDeletesThem)
{
    seed({ seeded("Ann Able <ann@site1>", "Mon, 1 Jan 1996 10:00:00 GMT", "First", "", "From the start\r\n.dot\r\n"),
        seeded("bob@site2", "Tue, 2 Jan 1996 10:00:00 GMT", "Second", "", "two\r\n"),
        seeded("Cy <cy@site3>", "Wed, 3 Jan 1996 10:00:00 GMT", "Third", "", "three\r\n") });
    EXPECT_EQ(fetch(false), "3 of 3 messages retrieved.");
    // The separator carries the first word of the sender's name, or the address when there is no
    // name: "Ann Able <ann@site1>" gives "Ann". The full name comes from the From header, as the
    // scan below shows.
    EXPECT_EQ(separators(),
        (std::vector<std::string> { "From Ann Mon, 1 Jan 1996 10:00:00 GMT",
            "From bob@site2 Tue, 2 Jan 1996 10:00:00 GMT", "From Cy Wed, 3 Jan 1996 10:00:00 GMT" }));
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 3);
    EXPECT_EQ(store.items().at(0)->from, "Ann Able");
    store.selectItem(0);
    ASSERT_TRUE(store.loadItem(false));
    const auto& lines = store.text().lines();
    // The quoting keeps a body line from passing for a separator. The line ".dot" must come back
    // with a single dot although POP3 doubles it on the way.
    EXPECT_NE(std::find(lines.begin(), lines.end(), ">From the start"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), ".dot"), lines.end());
    // Deleted on the server.
    EXPECT_EQ(fetch(false), "You have no mail.");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(MailStackTest, ReadOnlyFetchSkipsStatusRoAndDeletesNothing)
{
    seed({ seeded("a@site1", "Mon, 1 Jan 1996 10:00:00 GMT", "One", "", "1\r\n"),
        seeded("b@site2", "Tue, 2 Jan 1996 10:00:00 GMT", "Two", "Status: RO\r\n", "2\r\n"),
        seeded("c@site3", "Wed, 3 Jan 1996 10:00:00 GMT", "Three", "", "3\r\n") });
    // The message marked RO is skipped but still counts in the total. The mark matters only to a
    // read-only fetch: the plain fetch at the end takes all four.
    EXPECT_EQ(fetch(true), "2 of 3 messages retrieved.");
    EXPECT_EQ(separators(),
        (std::vector<std::string> {
            "From a@site1 Mon, 1 Jan 1996 10:00:00 GMT", "From c@site3 Wed, 3 Jan 1996 10:00:00 GMT" }));
    // Dovecot marks nothing itself, but its UIDL tells the fetched messages
    // apart: a second read-only fetch stores nothing twice.
    EXPECT_EQ(fetch(true), "You have no mail.");
    // A new message is the only one fetched, wherever the server numbers it.
    seed({ seeded("d@site4", "Thu, 4 Jan 1996 10:00:00 GMT", "Four", "", "4\r\n") });
    EXPECT_EQ(fetch(true), "1 of 4 messages retrieved.");
    EXPECT_EQ(separators(),
        (std::vector<std::string> { "From a@site1 Mon, 1 Jan 1996 10:00:00 GMT",
            "From c@site3 Wed, 3 Jan 1996 10:00:00 GMT", "From d@site4 Thu, 4 Jan 1996 10:00:00 GMT" }));
    EXPECT_EQ(fetch(true), "You have no mail.");
    // Everything is still on the server.
    EXPECT_EQ(fetch(false), "4 of 4 messages retrieved.");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(MailStackTest, SendThroughPostfixThenFetchItBack)
{
    mailDir.write("POST.LOG", "");
    // Lines that could go wrong on the way: a lone "." would end the SMTP data early, other
    // leading dots must be doubled and restored, and "From " must be quoted in the folder.
    mailDir.write("body.txt", crlfLines({ "Round trip body.", ".", "...", ".leading dot", "From the middle" }));
    mailDir.write("sig.txt", crlfLines({ "-- ", "Stack Sender" }));
    settings().signame = mailDir.file("sig.txt");
    const std::string to
        = "Test User <" + stackValue("CORVANE_POP_USER") + "@" + stackValue("CORVANE_MAIL_DOMAIN") + ">";
    ASSERT_TRUE(SendMail(to, "Round trip", "", mailDir.file("body.txt"), true));
    ASSERT_TRUE(waitForDelivery(20));
    EXPECT_EQ(fetch(false), "1 of 1 messages retrieved.");

    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 1);
    EXPECT_EQ(store.items().at(0)->subject, "Round trip");
    EXPECT_EQ(store.items().at(0)->from, "Stack Sender");
    store.selectItem(0);
    ASSERT_TRUE(store.loadItem(false));
    EXPECT_EQ(store.text().headers.subject, "Round trip");
    std::vector<std::string> lines(store.text().lines().begin(), store.text().lines().end());
    auto body = std::find(lines.begin(), lines.end(), "Round trip body.");
    ASSERT_NE(body, lines.end());
    // Compared from the first body line to the end, since the headers above it include lines added
    // in transit.
    EXPECT_EQ(std::vector<std::string>(body, lines.end()),
        (std::vector<std::string> {
            "Round trip body.", ".", "...", ".leading dot", ">From the middle", "-- ", "Stack Sender" }));
    // The log holds what went out, dot-stuffed, ending with ".".
    std::string log = mailDir.read("POST.LOG");
    EXPECT_EQ(log.rfind("To: " + to + "\r\n", 0), 0u);
    // Each leading dot is doubled: "." becomes "..", "..." becomes "....".
    EXPECT_NE(log.find("\r\n..\r\n....\r\n..leading dot\r\n"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 3), ".\r\n");
}

TEST_F(MailStackTest, Utf8MailThroughPostfixComesBackAsTyped)
{
    settings().fullname = "Jörg Müller";
    const std::vector<std::string> body = { "Grüße aus Köln", "Привет, мир", "日本語のテキスト" };
    std::string file;
    for (const std::string& line : body)
        file += line + "\r\n";
    mailDir.write("body.txt", file);
    // Long enough to be folded when it is sent.
    const std::string subject = "Re: Grüße, Привет, a subject long enough to go out on two header lines";
    const std::string to = stackValue("CORVANE_POP_USER") + "@" + stackValue("CORVANE_MAIL_DOMAIN");
    ASSERT_TRUE(SendMail(to, subject, "", mailDir.file("body.txt"), false));
    ASSERT_TRUE(waitForDelivery(20));
    EXPECT_EQ(fetch(false), "1 of 1 messages retrieved.");

    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 1);
    store.selectItem(0);
    // With true the text stays encoded, so the test decodes header and body itself; the load with
    // false further down must give the same words already decoded.
    ASSERT_TRUE(store.loadItem(true));
    // The folder keeps the message as it came; decoded, it reads as typed.
    EXPECT_EQ(decodeHeaderText(store.text().headers.subject), subject);
    EXPECT_EQ(decodeHeaderText(ExtractName(store.text().headers.from)), "Jörg Müller");
    std::string message;
    for (const std::string& line : store.text().lines())
        message += line + "\n";
    const auto shown = mimeBodyLines(message);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, body);

    // As the mail window shows it: the loaded text itself is decoded.
    ASSERT_TRUE(store.loadItem(false));
    const std::vector<std::string> lines(store.text().lines().begin(), store.text().lines().end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Subject: " + subject), lines.end());
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                  [](const std::string& line) {
                      return line.rfind("From: ", 0) == 0 && line.find("Jörg Müller") != std::string::npos;
                  }),
        lines.end());
    // Stops the test here if the text is shorter than the body, because end() minus the body size
    // would then point before the first line.
    ASSERT_GE(lines.size(), body.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(body.size()), lines.end()), body);
    // Looks for the start of the subject only, so the list line may cut off the rest.
    EXPECT_NE(store.itemLine(0, 255).find("Re: Grüße, Привет"), std::string::npos) << store.itemLine(0, 255);
}

TEST_F(MailStackTest, RefusedRecipientFailsBeforeData)
{
    mailDir.write("POST.LOG", "");
    mailDir.write("body.txt", crlfLines({ "never sent" }));
    EXPECT_FALSE(
        SendMail("nobody@" + stackValue("CORVANE_MAIL_DOMAIN"), "Refused", "", mailDir.file("body.txt"), false));
    // Still empty, so no message text was logged for the refused recipient.
    EXPECT_EQ(mailDir.read("POST.LOG"), "");
    EXPECT_FALSE(fileExists(mailDir.file("NEWS.ID")));
    EXPECT_TRUE(filesIn(maildir + "/new").empty());
}

} // namespace
