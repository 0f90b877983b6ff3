// POP3 and SMTP over TLS: STLS and STARTTLS, the implicit-TLS ports, the SMTP
// login, and the failures after which no login may reach the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "mail/send_mail.h"
#include "mail/smtp_login.h"
#include "mail_test_util.h"
#include "net/clear_login.h"
#include "net/date_text.h"
#include "platform/clock/dos_clock.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "support/tls_peer.h"
#include "text/textutil.h"

namespace {

// One row of the tables that drive both the POP3 and the SMTP test. The defaults describe a login
// that succeeds over TLS with a good certificate and no question, so a row names only what
// differs. Rows use designated initializers, which must follow the declaration order: moving a
// field here breaks them.
struct TlsCase {
    const char* name;
    TlsMode mode;
    // The conversation with the peer: "S:" lines go to the client, "C:" lines are expected from
    // it, and a "-- tls" line marks where the handshake belongs.
    std::string script;
    CertKind kind = CertKind::Good;
    const char* error = ""; // empty: the conversation succeeds
    // The scripted peer on 127.0.0.1 stands for a host elsewhere, where a
    // password goes in clear only after the user said yes.
    bool elsewhere = false;
    std::optional<ClearLoginAnswer> answer = std::nullopt; // none: no window, the default answer
    const char* question = ""; // what the user was asked, as asked(); empty: nothing
    // Read by the POP3 test alone, so the SMTP rows may leave it at its default even without TLS.
    bool encrypted = true; // the login went over TLS
};

// "POP 127.0.0.1", with " or STARTTLS" when the question offered it.
std::string asked(const ClearLoginQuestion& question)
{
    return question.service + " " + question.host + (question.startTlsOffered ? " or STARTTLS" : "");
}

// Sets up the case's peer and user; the questions asked go to `questions`.
void arrangeClearLogin(const TlsCase& c, std::vector<std::string>& questions)
{
    if (c.elsewhere)
        setLocalAddressRule([](uint32_t) { return false; });
    // Without an answer no hook is set, and the row tests the client's default. ElsewhereOverTls
    // has an answer but no question: its hook is there to catch a question that must not come.
    if (c.answer) {
        // The hook keeps a reference to the test's local vector, so endClearLogin must clear it
        // before that vector goes away. The answer is copied, as the hook outlives this call.
        setClearLoginHook([&questions, answer = *c.answer](const ClearLoginQuestion& question) {
            questions.push_back(asked(question));
            return answer;
        });
    }
}

// Ends the case: a yes is kept for the host, and only a yes.
void endClearLogin(const TlsCase& c)
{
    // An empty optional never equals SendInClear, so rows without an answer expect no entry, just
    // as Refuse and StartTls do. The key is the bare host, although the configured host carries a
    // port.
    EXPECT_EQ(settings().clearLoginHosts.count("127.0.0.1") != 0, c.answer == ClearLoginAnswer::SendInClear) << c.name;
    // Both hooks outlive the test object and would otherwise act on the next test.
    setClearLoginHook({});
    setLocalAddressRule({});
}

// gtest puts this into the test's name, so a row's name must be plain letters and digits and
// unique within its table.
std::string testName(const ::testing::TestParamInfo<TlsCase>& info)
{
    return info.param.name;
}

// --- POP3 ----------------------------------------------------------------------

const std::string PopGreeting = "S: +OK POP3 ready\n";
// The handshake follows the +OK at once, so a script goes on from here with "-- tls", "-- tls
// refused" or "-- drop".
const std::string PopStls = "C: STLS\nS: +OK Begin TLS negotiation now.\n";
// USER and PASS carry the values PopTls::SetUp puts into the settings. STAT reports 0 messages, so
// nothing is retrieved and the fetch ends with "You have no mail."
const std::string PopSession
    = "C: USER user1\nS: +OK\nC: PASS secret\nS: +OK Logged in.\nC: STAT\nS: +OK 0 0\nC: QUIT\nS: +OK Bye\n";

// Gives each row a mail store on a directory of its own. Members are destroyed in reverse order,
// so the store goes before the directories declared above it.
class PopTls : public NetTest, public ::testing::WithParamInterface<TlsCase> {
protected:
    void SetUp() override
    {
        // The base goes first, so that the settings below are laid over whatever it prepares.
        NetTest::SetUp();
        // The 1 replaces a value already in the environment, which keeps the test off a directory
        // configured on the machine.
        setenv("EXCELAN", excelan.path().c_str(), 1);
        resetFetchMailState();
        // The test searches the trace for the password; with tracing off that check would have
        // nothing to look at.
        settings().trace = true;
        settings().popUsername = "user1";
        settings().popPassword = "secret";
        // The client verifies against the test authority, so what decides a row's handshake is its
        // CertKind.
        settings().tlsCaFile = TestCertificates::instance().caFile();
        // The folder file must exist before loadFolders looks for folders.
        mailDir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
        store.init(mailDir.path());
        store.loadFolders();
    }
    TempDir excelan;
    TempDir mailDir;
    MailStore store;
};

// Runs one whole fetch against the scripted peer, then checks it from several sides: the stored
// setting, the script, the questions, the messages to the user, the bytes received and the trace.
TEST_P(PopTls, LogsInOnlyOverAVerifiedConnection)
{
    const TlsCase& c = GetParam();
    settings().popTls = c.mode;
    std::vector<std::string> questions;
    arrangeClearLogin(c, questions);
    TlsScriptedServer server(c.script, c.kind);
    // The port is known only once the server exists, so the host setting has to come after it.
    settings().popHost = "127.0.0.1:" + std::to_string(server.port());
    // A starting value that no row expects shows that a failed fetch really sets the result to an
    // empty text.
    std::string result = "unset";
    FetchMail(result, false, store);
    endClearLogin(c);
    // A choice of STARTTLS is kept in pop-tls.
    if (c.answer == ClearLoginAnswer::StartTls)
        EXPECT_EQ(settings().popTls, TlsMode::StartTls);
    else
        EXPECT_EQ(settings().popTls, c.mode);
    EXPECT_EQ(server.problems(), "");
    // Comparing the whole list also fails when the same question is asked twice.
    EXPECT_EQ(questions,
        std::string(c.question).empty() ? std::vector<std::string>() : std::vector<std::string> { c.question });
    const bool succeeds = std::string(c.error).empty();
    if (succeeds) {
        EXPECT_EQ(result, "You have no mail.");
        // The comparison works both ways: an encrypted login must report TLS, and one sent in
        // clear must not claim it.
        EXPECT_EQ(std::find(statuses.begin(), statuses.end(), "Connected to 127.0.0.1 (TLS 1.3)") != statuses.end(),
            c.encrypted);
        EXPECT_TRUE(errors.empty());
    } else {
        EXPECT_EQ(result, "");
        EXPECT_EQ(errors, std::vector<std::string> { c.error });
        // On failure not even the user name may have gone out.
        EXPECT_EQ(server.received().find("USER"), std::string::npos);
    }
    // One check for both outcomes: the password must arrive when the fetch succeeds and must not
    // when it fails. Encrypted rows pass it too, so received() holds the text as it was before
    // encryption.
    EXPECT_EQ(server.received().find("secret") != std::string::npos, succeeds);
    // This holds for each row, also where the password was rightly sent.
    for (const std::string& line : trace)
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

// Rows for a local host, where no question is due. With STLS the greeting comes before the
// handshake, while on the implicit port the handshake comes first, so "-- tls" opens that script.
const TlsCase popCases[] = {
    { .name = "Stls", .mode = TlsMode::StartTls, .script = PopGreeting + PopStls + "-- tls\n" + PopSession },
    { .name = "Pop3s", .mode = TlsMode::Implicit, .script = "-- tls\n" + PopGreeting + PopSession },
    { .name = "StlsRefused",
        .mode = TlsMode::StartTls,
        .script = PopGreeting + "C: STLS\nS: -ERR Unknown command.\n",
        .error = "127.0.0.1 refused STLS: -ERR Unknown command." },
    { .name = "ExpiredAfterStls",
        .mode = TlsMode::StartTls,
        .script = PopGreeting + PopStls + "-- tls refused\n",
        .kind = CertKind::Expired,
        .error = "127.0.0.1: certificate has expired" },
    { .name = "SelfSignedOnPop3s",
        .mode = TlsMode::Implicit,
        .script = "-- tls refused\n",
        .kind = CertKind::SelfSigned,
        .error = "127.0.0.1: certificate is not trusted" },
    { .name = "DropsMidHandshake",
        .mode = TlsMode::StartTls,
        .script = PopGreeting + PopStls + "-- drop\n",
        .error = "127.0.0.1 closed the connection during the TLS handshake" },
};

// Left open on purpose: a row adds "S: STLS" or not, then the "." that ends the list. Whether STLS
// is listed decides if the question offers STARTTLS.
const std::string PopCapa = "C: CAPA\nS: +OK Capability list follows\nS: TOP\nS: USER\nS: UIDL\n";
// Used where the login is withheld: the client still takes its leave with QUIT.
const std::string PopQuit = "C: QUIT\nS: +OK Bye\n";

// A plain POP3 port on another host: USER and PASS only after a yes.
const TlsCase popClearCases[] = {
    { .name = "ElsewhereRefusedWithoutAWindow",
        .mode = TlsMode::Off,
        .script = PopGreeting + PopCapa + "S: .\n" + PopQuit,
        .error = "The POP password is not sent to 127.0.0.1 without TLS",
        .elsewhere = true },
    { .name = "ElsewhereUserSaysYes",
        .mode = TlsMode::Off,
        .script = PopGreeting + PopCapa + "S: .\n" + PopSession,
        .elsewhere = true,
        .answer = ClearLoginAnswer::SendInClear,
        .question = "POP 127.0.0.1",
        .encrypted = false },
    { .name = "ElsewhereUserChoosesStls",
        .mode = TlsMode::Off,
        .script = PopGreeting + PopCapa + "S: STLS\nS: .\n" + PopStls + "-- tls\n" + PopSession,
        .elsewhere = true,
        .answer = ClearLoginAnswer::StartTls,
        .question = "POP 127.0.0.1 or STARTTLS" },
    { .name = "ElsewhereUserSaysNo",
        .mode = TlsMode::Off,
        .script = PopGreeting + PopCapa + "S: STLS\nS: .\n" + PopQuit,
        .error = "The POP password is not sent to 127.0.0.1 without TLS",
        .elsewhere = true,
        .answer = ClearLoginAnswer::Refuse,
        .question = "POP 127.0.0.1 or STARTTLS" },
    // Over TLS nothing is asked, wherever the host is.
    { .name = "ElsewhereOverTls",
        .mode = TlsMode::Implicit,
        .script = "-- tls\n" + PopGreeting + PopSession,
        .elsewhere = true,
        .answer = ClearLoginAnswer::Refuse },
};

// The prefixes Fetch and ClearLogin keep the two tables apart in the test names, so each table may
// choose its row names freely.
INSTANTIATE_TEST_SUITE_P(Fetch, PopTls, ::testing::ValuesIn(popCases), testName);
INSTANTIATE_TEST_SUITE_P(ClearLogin, PopTls, ::testing::ValuesIn(popClearCases), testName);

// --- SMTP ----------------------------------------------------------------------

// A name server that gives the client's own address the name client.test.lan.
std::vector<std::vector<uint8_t>> ptrAnswer(const std::vector<uint8_t>& request)
{
    // Starting from the request keeps its id and its question, which a DNS answer has to repeat.
    std::vector<uint8_t> answer = request;
    // A DNS header is 12 bytes long; anything shorter gets no answer, and the writes below stay
    // within the buffer.
    if (answer.size() < 12)
        return {};
    // The two flag bytes say: a response, recursion desired and available, no error.
    answer[2] = 0x81;
    answer[3] = 0x80;
    // Low byte of the answer count: one record follows the question.
    answer[7] = 1;
    // C0 0C points back to the name at offset 12, the question. Then come type 12 (PTR), class 1,
    // a lifetime of 0x0E10 = 3600 seconds and the data length 17: 1+6 for client, 1+4 for test,
    // 1+3 for lan and the closing 0. Another name needs another length.
    const uint8_t record[] = { 0xC0, 0x0C, 0, 12, 0, 1, 0, 0, 0x0E, 0x10, 0, 17, 6, 'c', 'l', 'i', 'e', 'n', 't', 4,
        't', 'e', 's', 't', 3, 'l', 'a', 'n', 0 };
    answer.insert(answer.end(), std::begin(record), std::end(record));
    return { answer };
}

// Strings at file scope are built in the order they are defined, so these pieces must stay above
// the tables that join them.
const std::string SmtpGreeting = "S: 220 mail.test.lan ESMTP\n";
// The name is the one ptrAnswer gives for the client's own address; the two must change together.
const std::string Ehlo = "C: EHLO client.test.lan\n";
const std::string SmtpStartTls = "C: STARTTLS\nS: 220 2.0.0 Ready to start TLS\n";
// The explicit length is needed because the text starts with a NUL, where a plain C string would
// end. It counts 1 + 5 + 1 + 7 = 14 bytes: NUL, user0, NUL, mail-pw.
const std::string AuthPlain
    = "C: AUTH PLAIN " + base64Text(std::string("\0user0\0mail-pw", 14)) + "\nS: 235 2.7.0 Authentication successful\n";

// Adds to the scripted mail server a name server and a fixed clock, so that the EHLO name and the
// message header come out the same on each run and can stand in a script.
class SmtpTls : public NetTest, public ::testing::WithParamInterface<TlsCase> {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        setenv("EXCELAN", excelan.path().c_str(), 1);
        resetSendMailState();
        // The Date line in mailing() is built from this time. Weekday 1 is the Monday shown there.
        setDosClockSource([] {
            DosDateTime now { .year = 1996, .month = 1, .day = 1, .dayOfWeek = 1, .hour = 10 };
            return now;
        });
        // The name server must be running before its port can be passed on.
        nameServer = std::make_unique<ScriptedUdpServer>(ptrAnswer);
        setNameServerPort(nameServer->port());
        Settings& s = settings();
        s.net.setNameServer(1, ScriptedServer::loopback());
        // With loopback as own address, the client asks the name server above for its own name.
        s.net.ownAddress = ScriptedServer::loopback();
        // User and site make up the sender user0@site0 that mailing() expects.
        s.user = "user0";
        s.site = "site0";
        s.maildir = mailDir.path();
        s.trace = true;
        // These two values are also spelled out in AuthPlain and in the table rows.
        s.smtpUsername = "user0";
        s.smtpPassword = "mail-pw";
        s.tlsCaFile = TestCertificates::instance().caFile();
        mailDir.write("body.txt", "body line\r\n");
    }
    void TearDown() override
    {
        // Drops the fixed clock, which would otherwise stay in force for later tests.
        setDosClockSource({});
        NetTest::TearDown();
    }
    // The envelope and message after the login, up to QUIT.
    std::string mailing() const
    {
        // The text depends on SetUp and on the SendMail call in the test: sender, fixed date,
        // recipient, subject and body.txt. The bare "C:" is the empty line between header and
        // body, and "C: ." ends the message.
        return "C: MAIL FROM: <user0@site0>\nS: 250 2.1.0 Ok\nC: RCPT TO:<user1@site1>\nS: 250 2.1.5 Ok\n"
               "C: DATA\nS: 354 End data with <CR><LF>.<CR><LF>\n"
               "C: To: user1@site1\nC: From: user0@site0\nC: Subject: Lunch\n"
               "C: Date: Mon, 1 Jan 1996 10:00:00 +0000\nC: Message-ID: <user0.1.000A0049@site0>\n"
               "C:\nC: body line\nC: .\nS: 250 2.0.0 Ok: queued\nC: QUIT\nS: 221 Bye\n";
    }

    TempDir excelan;
    TempDir mailDir;
    // Held by pointer so that it can start in SetUp; it then lives as long as the fixture and
    // answers throughout the test.
    std::unique_ptr<ScriptedUdpServer> nameServer;
};

// The script is filled in by the test: "@MAIL" stands for mailing().
TEST_P(SmtpTls, SendsTheLoginOnlyOverAVerifiedConnection)
{
    const TlsCase& c = GetParam();
    settings().smtpTls = c.mode;
    std::string script = c.script;
    // The tables are built without a fixture and cannot call mailing(), so they carry a mark. Rows
    // that fail before the envelope have none. The 6 replaced characters include the line end, as
    // mailing() brings its own.
    const size_t mark = script.find("@MAIL\n");
    if (mark != std::string::npos)
        script.replace(mark, 6, mailing());
    std::vector<std::string> questions;
    arrangeClearLogin(c, questions);
    TlsScriptedServer server(script, c.kind);
    settings().smtpHost = "127.0.0.1:" + std::to_string(server.port());
    const bool sent = SendMail("user1@site1", "Lunch", "", mailDir.file("body.txt"), false);
    endClearLogin(c);
    if (c.answer == ClearLoginAnswer::StartTls)
        EXPECT_EQ(settings().smtpTls, TlsMode::StartTls);
    else
        EXPECT_EQ(settings().smtpTls, c.mode);
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(questions,
        std::string(c.question).empty() ? std::vector<std::string>() : std::vector<std::string> { c.question });
    const bool succeeds = std::string(c.error).empty();
    EXPECT_EQ(sent, succeeds);
    if (succeeds) {
        EXPECT_TRUE(errors.empty());
    } else {
        EXPECT_EQ(errors, std::vector<std::string> { c.error });
        // This looks for the envelope and not for the password as the POP3 test does, because in
        // LoginRefused the password properly goes over TLS before the server turns it down.
        EXPECT_EQ(server.received().find("MAIL FROM"), std::string::npos);
    }
    // AUTH LOGIN sends the password encoded on its own, so this is the form a trace line would
    // show.
    const std::string secret = base64Text("mail-pw");
    for (const std::string& line : trace) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        // AUTH PLAIN needs its own search: there the password starts at byte 7, which is no
        // multiple of 3, so its encoded characters differ from those of the password alone.
        EXPECT_EQ(line.find(base64Text(std::string("\0user0\0mail-pw", 14))), std::string::npos) << line;
    }
}

// After STARTTLS the scripts expect a second EHLO inside TLS, and the login depends on that second
// reply.
const TlsCase smtpCases[] = {
    { .name = "StartTlsThenAuthPlain",
        .mode = TlsMode::StartTls,
        .script = SmtpGreeting + Ehlo + "S: 250-mail.test.lan\nS: 250 STARTTLS\n" + SmtpStartTls + "-- tls\n" + Ehlo
            + "S: 250-mail.test.lan\nS: 250 AUTH PLAIN LOGIN\n" + AuthPlain + "@MAIL\n" },
    // Only LOGIN offered, in the old "AUTH=" form: each answer is a line of its own.
    { .name = "SmtpsAuthLogin",
        .mode = TlsMode::Implicit,
        .script = "-- tls\n" + SmtpGreeting + Ehlo + "S: 250-mail.test.lan\nS: 250 AUTH=LOGIN\n"
            + "C: AUTH LOGIN\nS: 334 VXNlcm5hbWU6\nC: " + base64Text("user0") + "\nS: 334 UGFzc3dvcmQ6\nC: "
            + base64Text("mail-pw") + "\nS: 235 2.7.0 Authentication successful\n@MAIL\n" },
    // The capabilities sent in the clear are asked again over TLS: only those count.
    { .name = "AuthOfferedOnlyInTheClearIsNotUsed",
        .mode = TlsMode::StartTls,
        .script = SmtpGreeting + Ehlo + "S: 250-mail.test.lan\nS: 250-AUTH PLAIN\nS: 250 STARTTLS\n" + SmtpStartTls
            + "-- tls\n" + Ehlo + "S: 250 mail.test.lan\n",
        .error = "127.0.0.1 offers no SMTP login (AUTH PLAIN or LOGIN)" },
    { .name = "StartTlsRefused",
        .mode = TlsMode::StartTls,
        .script
        = SmtpGreeting + Ehlo + "S: 250 mail.test.lan\nC: STARTTLS\nS: 502 5.5.1 Error: command not implemented\n",
        .error = "127.0.0.1 refused STARTTLS: 502 5.5.1 Error: command not implemented" },
    { .name = "LoginRefused",
        .mode = TlsMode::Implicit,
        .script = "-- tls\n" + SmtpGreeting + Ehlo + "S: 250-mail.test.lan\nS: 250 AUTH PLAIN LOGIN\nC: AUTH PLAIN "
            + base64Text(std::string("\0user0\0mail-pw", 14)) + "\nS: 535 5.7.8 Error: authentication failed\n",
        .error = "127.0.0.1 refused the SMTP login: 535 5.7.8 Error: authentication failed" },
    { .name = "OtherNameAfterStartTls",
        .mode = TlsMode::StartTls,
        .script = SmtpGreeting + Ehlo + "S: 250-mail.test.lan\nS: 250 STARTTLS\n" + SmtpStartTls + "-- tls refused\n",
        .kind = CertKind::OtherName,
        .error = "127.0.0.1: certificate is for another host name" },
    { .name = "DropsMidHandshake",
        .mode = TlsMode::StartTls,
        .script = SmtpGreeting + Ehlo + "S: 250 STARTTLS\n" + SmtpStartTls + "-- drop\n",
        .error = "127.0.0.1 closed the connection during the TLS handshake" },
    // A loopback server may take the login in the clear (a local relay).
    { .name = "LoopbackLoginWithoutTls",
        .mode = TlsMode::Off,
        .script = SmtpGreeting + Ehlo + "S: 250-mail.test.lan\nS: 250 AUTH PLAIN\n" + AuthPlain + "@MAIL\n" },
};

// When the password is withheld, these scripts end at the EHLO reply, where the POP3 ones go on to
// QUIT. The StartTls answer leads to the same steps as a configured STARTTLS.
const TlsCase smtpClearCases[] = {
    // What SMTP always did: no password in clear to another host, and that
    // is still the answer without a window.
    { .name = "ElsewhereRefusedWithoutAWindow",
        .mode = TlsMode::Off,
        .script = SmtpGreeting + Ehlo + "S: 250-mail.test.lan\nS: 250 AUTH PLAIN\n",
        .error = "The SMTP password is not sent to 127.0.0.1 without TLS",
        .elsewhere = true },
    { .name = "ElsewhereUserSaysYes",
        .mode = TlsMode::Off,
        .script = SmtpGreeting + Ehlo + "S: 250-mail.test.lan\nS: 250 AUTH PLAIN\n" + AuthPlain + "@MAIL\n",
        .elsewhere = true,
        .answer = ClearLoginAnswer::SendInClear,
        .question = "SMTP 127.0.0.1",
        .encrypted = false },
    { .name = "ElsewhereUserChoosesStartTls",
        .mode = TlsMode::Off,
        .script = SmtpGreeting + Ehlo + "S: 250-mail.test.lan\nS: 250-STARTTLS\nS: 250 AUTH PLAIN\n" + SmtpStartTls
            + "-- tls\n" + Ehlo + "S: 250-mail.test.lan\nS: 250 AUTH PLAIN\n" + AuthPlain + "@MAIL\n",
        .elsewhere = true,
        .answer = ClearLoginAnswer::StartTls,
        .question = "SMTP 127.0.0.1 or STARTTLS" },
    { .name = "ElsewhereUserSaysNo",
        .mode = TlsMode::Off,
        .script = SmtpGreeting + Ehlo + "S: 250-mail.test.lan\nS: 250-STARTTLS\nS: 250 AUTH PLAIN\n",
        .error = "The SMTP password is not sent to 127.0.0.1 without TLS",
        .elsewhere = true,
        .answer = ClearLoginAnswer::Refuse,
        .question = "SMTP 127.0.0.1 or STARTTLS" },
};

INSTANTIATE_TEST_SUITE_P(Send, SmtpTls, ::testing::ValuesIn(smtpCases), testName);
INSTANTIATE_TEST_SUITE_P(ClearLogin, SmtpTls, ::testing::ValuesIn(smtpClearCases), testName);

TEST(EhloReply, ListsStartTlsAndTheLoginMechanisms)
{
    // The lines as received with their codes, and the three flags the parser must set for them.
    struct Row {
        std::vector<std::string> lines;
        bool startTls, plain, login;
    };
    // Keywords match in either case, and an unknown mechanism such as cram-md5 is passed over
    // without hiding its neighbours. The bare "250" has no text after the code, which the parser
    // must bear.
    const Row rows[] = {
        { { "250 mail.test.lan" }, false, false, false },
        { { "250-mail.test.lan", "250-PIPELINING", "250 STARTTLS" }, true, false, false },
        { { "250-mail.test.lan", "250-AUTH PLAIN LOGIN", "250 8BITMIME" }, false, true, true },
        { { "250-mail.test.lan", "250-auth login cram-md5", "250 starttls" }, true, false, true },
        { { "250-mail.test.lan", "250 AUTH=PLAIN" }, false, true, false },
        // A word that only begins like a keyword is none.
        { { "250-mail.test.lan", "250-STARTTLSX", "250 AUTHX PLAIN" }, false, false, false },
        // Only 250 lines count.
        { { "500-STARTTLS", "500 AUTH PLAIN" }, false, false, false },
        { { "250" }, false, false, false },
    };
    for (const Row& row : rows) {
        const SmtpExtensions offered = parseEhloReply(row.lines);
        // The last line of the reply tells the rows apart in a failure message.
        EXPECT_EQ(offered.startTls, row.startTls) << row.lines.back();
        EXPECT_EQ(offered.authPlain, row.plain) << row.lines.back();
        EXPECT_EQ(offered.authLogin, row.login) << row.lines.back();
    }
}

// Three bytes fill four characters. One byte left over ends in "==", two in "=", none without
// padding.
TEST(Base64, EncodesEveryRemainderLength)
{
    EXPECT_EQ(base64Text(""), "");
    EXPECT_EQ(base64Text("f"), "Zg==");
    EXPECT_EQ(base64Text("fo"), "Zm8=");
    EXPECT_EQ(base64Text("foo"), "Zm9v");
    // Ten bytes with NULs among them: the encoder must go by the length. 10 = 3 * 3 + 1, hence the
    // "==".
    EXPECT_EQ(base64Text(std::string("\0user\0pass", 10)), "AHVzZXIAcGFzcw==");
}

} // namespace
