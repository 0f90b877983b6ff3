#include "mail/send_mail.h"

#include "mail_test_util.h"
#include "net/date_text.h"
#include "platform/clock/dos_clock.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "text/fileutil.h"
#include "text/textutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A name server that answers every PTR query with client.test.lan, or with
// "no such name" when `known` is false.
std::vector<std::vector<uint8_t>> ptrAnswer(const std::vector<uint8_t>& request, bool known)
{
    // Starting from the request keeps its ID and question, which a resolver matches against its
    // query. The record is appended at the end, so this suits requests whose question is the last
    // section.
    std::vector<uint8_t> answer = request;
    // A DNS header is 12 bytes; anything shorter gets an empty list, and the byte writes below
    // stay in bounds.
    if (answer.size() < 12)
        return {};
    // These are the two flag bytes: 0x81 marks a response with recursion desired, 0x80 is
    // recursion available with code 0, and 0x83 is the same with code 3, no such name.
    answer[2] = 0x81;
    answer[3] = known ? 0x80 : 0x83;
    if (known) {
        // Low byte of the answer count; without it a resolver would not look for the appended
        // record.
        answer[7] = 1;
        // C0 0C points back to the name at offset 12, the question. Then come type 12 (PTR), class
        // 1, a lifetime of 0x0E10 = 3,600 seconds and the data length 17: 1+6 for "client", 1+4
        // for "test", 1+3 for "lan" and the closing zero. A different host name needs a new
        // length.
        const uint8_t record[] = { 0xC0, 0x0C, 0, 12, 0, 1, 0, 0, 0x0E, 0x10, 0, 17, 6, 'c', 'l', 'i', 'e', 'n', 't', 4,
            't', 'e', 's', 't', 3, 'l', 'a', 'n', 0 };
        answer.insert(answer.end(), std::begin(record), std::end(record));
    }
    return { answer };
}

// Shared ground for the SMTP tests. State that outlives one SendMail call (clock source, name
// server port, settings) is set again before each test, and the temporary directories keep
// POST.LOG and NEWS.ID of one test away from the next, so identifiers start at 1 each time.
class SendMailTest : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        setenv("EXCELAN", excelan.path().c_str(), 1);
        resetSendMailState();
        // 1 January 1996 was a Monday, hence dayOfWeek 1. The Date line and the tick part of the
        // Message-ID both come from this time, so changing it means changing dateLine() and
        // messageIdLine() too.
        setDosClockSource([] {
            DosDateTime now { .year = 1996, .month = 1, .day = 1, .dayOfWeek = 1, .hour = 10 };
            return now;
        });
        // The lambda reads knownName at each query, not now, so a test can still clear it after
        // SetUp has run.
        nameServer = std::make_unique<ScriptedUdpServer>(
            [this](const std::vector<uint8_t>& request) { return ptrAnswer(request, knownName); });
        // The port is known only once the server object exists, so this has to follow its
        // construction.
        setNameServerPort(nameServer->port());
        Settings& s = settings();
        s.net.setNameServer(1, ScriptedServer::loopback());
        // This address is what the reverse lookup asks about and also what HELO says when the
        // lookup finds no name.
        s.net.ownAddress = ScriptedServer::loopback();
        s.user = "user0";
        s.site = "site0";
        s.maildir = mailDir.path();
        // Three of the four lines begin with a dot, because SMTP ends a message at a line holding
        // just ".". They must go out with one more dot: "." as "..", "..." as "....".
        mailDir.write("body.txt", crlfLines({ "body line", ".", "...", ".leading dot" }));
        mailDir.write("sig.txt", crlfLines({ "-- ", "sig line" }));
        s.signame = mailDir.file("sig.txt");
    }
    void TearDown() override
    {
        // The clock source is global, so it is cleared here; otherwise later tests in the same
        // process would still see 1996.
        setDosClockSource({});
        NetTest::TearDown();
    }
    bool send(const std::string& script, const std::string& to, const std::string& cc, bool signature = true,
        const std::string& subject = "Lunch")
    {
        // Each call gets its own server and port, so smtpHost is rewritten every time. The result
        // of SendMail is returned rather than checked, since scripts for failing mails pass
        // through here as well; a departure from the script fails the test in either case.
        ScriptedServer server(script, Feed::RandomChunks, 3);
        settings().smtpHost = "127.0.0.1:" + std::to_string(server.port());
        bool result = SendMail(to, subject, cc, bodyPath, signature);
        EXPECT_EQ(server.problems(), "");
        return result;
    }
    // The header lines up to the Message-ID, which the program makes from the
    // fixed clock (10:00 UTC: 36,000 seconds at 1,193,180 / 65,536 ticks a
    // second are 655,433 ticks) and the next NEWS.ID count.
    std::string dateLine() const { return "Date: Mon, 1 Jan 1996 10:00:00 +0000"; }
    std::string messageIdLine(int count) const
    {
        // 655,433 is A0049 in hexadecimal, written with eight digits. The count is plain decimal,
        // and its value is what NEWS.ID holds after the mail.
        return "Message-ID: <user0." + std::to_string(count) + ".000A0049@site0>";
    }

    TempDir excelan;
    TempDir mailDir;
    // Its initializer calls mailDir.file(), and members are built in declaration order, so it has
    // to stay below mailDir. Tests may point it elsewhere before calling send().
    std::string bodyPath = mailDir.file("body.txt");
    std::unique_ptr<ScriptedUdpServer> nameServer;
    bool knownName = true;
};

// The opening common to most scripts, up to the accepted sender. "S:" lines are what the server
// says and "C:" lines what the client must send. The HELO name is the one from ptrAnswer, so this
// does not fit a test that clears knownName.
const std::string Envelope = "S: 220 mail.test.lan ESMTP\n"
                             "C: HELO client.test.lan\n"
                             "S: 250 mail.test.lan\n"
                             "C: MAIL FROM: <user0@site0>\n"
                             "S: 250 2.1.0 Ok\n";

TEST_F(SendMailTest, WholeConversationLoggedToPostLog)
{
    // The log is written only if the file already exists, so an empty one switches it on.
    mailDir.write("POST.LOG", "");
    const std::string data = "C: To: First Last <user1@site1>, user2@site2\n"
                             "C: From: user0@site0\n"
                             "C: Subject: Lunch\n"
                             "C: "
        + dateLine()
        + "\n"
          "C: "
        + messageIdLine(1)
        + "\n"
          "C:\n"
          "C: body line\n"
          "C: ..\n"
          "C: ....\n"
          "C: ..leading dot\n"
          "C: -- \n"
          "C: sig line\n"
          "C: .\n";
    EXPECT_TRUE(send(Envelope
            + "C: RCPT TO:<user1@site1>\nS: 250 Ok\nC: RCPT TO:<user2@site2>\nS: 250 Ok\n"
              "C: DATA\nS: 354 End data with <CR><LF>.<CR><LF>\n"
            + data + "S: 250 2.0.0 Ok: queued as 1\nC: QUIT\nS: 221 Bye\n",
        "First Last <user1@site1>, user2@site2", ""));
    // The log holds the message as it went over the wire, doubled dots and closing "." included,
    // but none of the SMTP commands or replies.
    EXPECT_EQ(mailDir.read("POST.LOG"),
        crlfLines({ "To: First Last <user1@site1>, user2@site2", "From: user0@site0", "Subject: Lunch", dateLine(),
            messageIdLine(1), "", "body line", "..", "....", "..leading dot", "-- ", "sig line", "." }));
    EXPECT_EQ(mailDir.read("NEWS.ID"), "1\r\n");
    EXPECT_TRUE(errors.empty());
}

// Covers a greeting in several lines, where "220-" means more follows and "220 " ends it, so HELO
// must wait for the third line. Recipients go To first, then cc, and the empty entries between and
// after commas give no RCPT. The To line stays as typed, while the cc line loses its blanks
// ("Other Name <" becomes "OtherName<") and stands between Date and Message-ID.
TEST_F(SendMailTest, MultiLineGreetingCleanedCcFullNameAndNoSignature)
{
    knownName = false; // the greeting name falls back to the own address
    settings().fullname = "First Last";
    const std::string script = "S: 220-mail.test.lan first line\nS: 220-second line\nS: 220 last line\n"
                               "C: HELO 127.0.0.1\nS: 250 hello\n"
                               "C: MAIL FROM: <user0@site0>\nS: 250 Ok\n"
                               "C: RCPT TO:<user1@site1>\nS: 250 Ok\n"
                               "C: RCPT TO:<user3@site3>\nS: 250 Ok\n"
                               "C: RCPT TO:<user2@site2>\nS: 250 Ok\n"
                               "C: DATA\nS: 354 go\n"
                               "C: To: user1@site1 , ,First (work) <user3@site3>,\n"
                               "C: From: user0@site0 (First Last)\n"
                               "C: Subject: \n"
                               "C: "
        + dateLine()
        + "\n"
          "C: cc: OtherName<user2@site2>\n"
          "C: "
        + messageIdLine(1)
        + "\n"
          "C:\nC: body line\nC: ..\nC: ....\nC: ..leading dot\nC: .\n"
          "S: 250 Ok\nC: QUIT\nS: 221 Bye\n";
    EXPECT_TRUE(send(script, "user1@site1 , ,First (work) <user3@site3>,", "Other Name <user2@site2>", false, ""));
    // Without POST.LOG nothing is logged, and none is created.
    EXPECT_FALSE(fileExists(mailDir.file("POST.LOG")));
}

TEST_F(SendMailTest, NonAsciiMailGoesOutAsUtf8UnderMimeHeaders)
{
    settings().fullname = "Jörg Müller";
    mailDir.write("body.txt", crlfLines({ "Grüße", ".ünd" }));
    mailDir.write("POST.LOG", "");
    // One list serves as both the expected conversation and the expected log, so the two cannot
    // drift apart. Only the part of the subject that needs it is encoded: "Re: " stays readable
    // and "Köln" becomes the encoded word. The dot of ".ünd" is still doubled.
    const std::vector<std::string> data = { "To: user1@site1", "From: user0@site0 (=?UTF-8?B?SsO2cmcgTcO8bGxlcg==?=)",
        "Subject: Re: =?UTF-8?B?S8O2bG4=?=", dateLine(), messageIdLine(1), "MIME-Version: 1.0",
        "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", "Grüße", "..ünd", "-- ",
        "sig line", "." };
    std::string script = Envelope + "C: RCPT TO:<user1@site1>\nS: 250 Ok\nC: DATA\nS: 354 go\n";
    for (const std::string& line : data)
        script += "C: " + line + "\n";
    script += "S: 250 Ok\nC: QUIT\nS: 221 Bye\n";
    // MAIL FROM carries the bare address, whatever the name.
    EXPECT_TRUE(send(script, "user1@site1", "", true, "Re: Köln"));
    std::string log;
    for (const std::string& line : data)
        log += line + "\r\n";
    EXPECT_EQ(mailDir.read("POST.LOG"), log);
}

// A Latin-1 signature and body (files another program wrote) go out as the
// display shows them, converted to the UTF-8 they are labelled with; a UTF-8
// line beside them stays as it is.
TEST_F(SendMailTest, Latin1BodyAndSignatureAreConvertedBeforeTheyAreLabelledUtf8)
{
    // The literal is split before "e" because a hex escape takes every hex digit that follows;
    // "\xDFe" would be read as one oversized value. The second line is already UTF-8, so the
    // choice has to be made line by line, not once for the file.
    mailDir.write("body.txt",
        crlfLines({ "Gr\xFC\xDF"
                    "e",
            "caf\xC3\xA9" }));
    // 0x93 and 0x94 are curly quotes in Windows-1252 but control codes in strict Latin-1, so the
    // expected “quoted” pins down the Windows reading.
    mailDir.write("sig.txt", crlfLines({ "-- ", "J\xF6rg \x93quoted\x94" }));
    const std::vector<std::string> data = { "To: user1@site1", "From: user0@site0", "Subject: Lunch", dateLine(),
        messageIdLine(1), "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
        "Content-Transfer-Encoding: 8bit", "", "Grüße", "café", "-- ", "Jörg “quoted”", "." };
    std::string script = Envelope + "C: RCPT TO:<user1@site1>\nS: 250 Ok\nC: DATA\nS: 354 go\n";
    for (const std::string& line : data)
        script += "C: " + line + "\n";
    script += "S: 250 Ok\nC: QUIT\nS: 221 Bye\n";
    EXPECT_TRUE(send(script, "user1@site1", ""));
}

// Names in To and cc are encoded words; the envelope and the addresses stay bare.
TEST_F(SendMailTest, NonAsciiRecipientNamesGoOutAsEncodedWords)
{
    mailDir.write("body.txt", crlfLines({ "plain" }));
    // The cc is given as an address with the name in a comment, yet goes out as name and angle
    // brackets. The body is plain ASCII and no signature is added, so no MIME headers appear even
    // though two header lines carry encoded words.
    const std::string script = Envelope
        + "C: RCPT TO:<user1@site1>\nS: 250 Ok\nC: RCPT TO:<user2@site2>\nS: 250 Ok\nC: DATA\nS: 354 go\n"
          "C: To: =?UTF-8?B?SsO2cmcgTcO8bGxlcg==?= <user1@site1>\nC: From: user0@site0\nC: Subject: Lunch\nC: "
        + dateLine() + "\nC: cc: =?UTF-8?B?w4Rubmll?= <user2@site2>\nC: " + messageIdLine(1)
        + "\nC:\nC: plain\nC: .\nS: 250 Ok\nC: QUIT\nS: 221 Bye\n";
    EXPECT_TRUE(send(script, "Jörg Müller <user1@site1>", "user2@site2 (Ännie)", false));
}

// Five recipients with accented names and a long accented subject are far
// over 255 bytes: each goes out whole, its header folded between words, and
// a body line of 300 bytes is sent whole too.
TEST_F(SendMailTest, LongFieldsAndLinesGoOutWholeWithTheirHeadersFolded)
{
    std::string to;
    for (int i = 1; i <= 5; ++i)
        to += (i > 1 ? ", " : "") + std::string("Jörg Müller-Lüdenscheidt-Ødeg ") + std::to_string(i) + " <user"
            + std::to_string(i) + "@site.test>";
    // 40 words of 7 bytes and 39 blanks make 319 bytes, before encoding makes them longer still.
    std::string subject;
    for (int i = 0; i < 40; ++i)
        subject += (i > 0 ? " " : "") + std::string("Grüße");
    std::string longLine;
    for (int i = 0; i < 150; ++i)
        longLine += "é";
    mailDir.write("body.txt", crlfLines({ longLine, "end" }));
    mailDir.write("POST.LOG", "");
    // The 33 bytes of the name become 44 characters of base64, 56 with the markers. The number
    // after each name is plain text and stays outside the encoded word.
    const std::string name = "=?UTF-8?B?SsO2cmcgTcO8bGxlci1Mw7xkZW5zY2hlaWR0LcOYZGVn?=";
    // Folded lines begin with a blank, which marks them as continuations. An encoded word of the
    // subject holds at most 45 bytes and never cuts a two-byte letter: the first stops at 44,
    // after "Grü", because "ß" would make 46, and the next begins with "ß". The body line of 150
    // two-byte letters is not folded at all.
    const std::vector<std::string> data
        = { "To: " + name + " 1", " <user1@site.test>, " + name + " 2", " <user2@site.test>, " + name + " 3",
              " <user3@site.test>, " + name + " 4", " <user4@site.test>, " + name + " 5", " <user5@site.test>",
              "From: user0@site0", "Subject: =?UTF-8?B?R3LDvMOfZSBHcsO8w59lIEdyw7zDn2UgR3LDvMOfZSBHcsO8w59lIEdyw7w=?=",
              " =?UTF-8?B?w59lIEdyw7zDn2UgR3LDvMOfZSBHcsO8w59lIEdyw7zDn2UgR3LDvMOfZSBH?=",
              " =?UTF-8?B?csO8w59lIEdyw7zDn2UgR3LDvMOfZSBHcsO8w59lIEdyw7zDn2UgR3LDvMOf?=",
              " =?UTF-8?B?ZSBHcsO8w59lIEdyw7zDn2UgR3LDvMOfZSBHcsO8w59lIEdyw7zDn2UgR3I=?=",
              " =?UTF-8?B?w7zDn2UgR3LDvMOfZSBHcsO8w59lIEdyw7zDn2UgR3LDvMOfZSBHcsO8w59l?=",
              " =?UTF-8?B?IEdyw7zDn2UgR3LDvMOfZSBHcsO8w59lIEdyw7zDn2UgR3LDvMOfZSBHcsO8?=",
              " =?UTF-8?B?w59lIEdyw7zDn2UgR3LDvMOfZSBHcsO8w59lIEdyw7zDn2UgR3LDvMOfZSBH?=", " =?UTF-8?B?csO8w59l?=",
              dateLine(), messageIdLine(1), "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
              "Content-Transfer-Encoding: 8bit", "", longLine, "end", "." };
    std::string script = Envelope;
    for (int i = 1; i <= 5; ++i)
        script += "C: RCPT TO:<user" + std::to_string(i) + "@site.test>\nS: 250 Ok\n";
    script += "C: DATA\nS: 354 go\n";
    for (const std::string& line : data)
        script += "C: " + line + "\n";
    script += "S: 250 Ok\nC: QUIT\nS: 221 Bye\n";
    EXPECT_TRUE(send(script, to, "", false, subject));
    std::string log;
    for (const std::string& line : data)
        log += line + "\r\n";
    EXPECT_EQ(mailDir.read("POST.LOG"), log);
}

// A reply says what it answers, right after its Message-ID.
TEST_F(SendMailTest, AReplyCarriesItsThreadHeaders)
{
    mailDir.write("body.txt", crlfLines({ "plain" }));
    const std::string script = Envelope
        + "C: RCPT TO:<user1@site1>\nS: 250 Ok\nC: DATA\nS: 354 go\nC: To: user1@site1\nC: From: user0@site0\n"
          "C: Subject: Re: Lunch\nC: "
        + dateLine() + "\nC: " + messageIdLine(1)
        + "\nC: In-Reply-To: <p@site1>\nC: References: <s@site1> <p@site1>\nC:\nC: plain\nC: .\n"
          "S: 250 Ok\nC: QUIT\nS: 221 Bye\n";
    // The server is set up by hand here because send() has no parameter for MailExtras. The extra
    // lines are given without line ends and are expected unchanged between the Message-ID and the
    // blank line that closes the headers.
    ScriptedServer server(script, Feed::RandomChunks, 3);
    settings().smtpHost = "127.0.0.1:" + std::to_string(server.port());
    MailExtras extras;
    extras.headerLines = { "In-Reply-To: <p@site1>", "References: <s@site1> <p@site1>" };
    EXPECT_TRUE(SendMail("user1@site1", "Re: Lunch", "", bodyPath, false, extras));
    EXPECT_EQ(server.problems(), "");
}

// The recipients come from a real address-list parse: a comma in a quoted
// name does not split it, a group gives its members, and what a hostile
// header puts after an address stays out of the envelope. The header lines
// keep the lists as typed.
struct RecipientCase {
    // The name becomes part of the test's name, where gtest wants letters and digits, so no blanks
    // or dashes.
    const char* name;
    std::string to, cc;
    // Bare addresses in the order their RCPT commands must come: those of To first, then those of
    // cc.
    std::vector<std::string> recipients;
};

class Recipients : public SendMailTest, public ::testing::WithParamInterface<RecipientCase> { };

TEST_P(Recipients, EachAddressOfTheListsGetsOneRcpt)
{
    const RecipientCase& c = GetParam();
    mailDir.write("body.txt", crlfLines({ "plain" }));
    std::string script = Envelope;
    for (const std::string& address : c.recipients)
        script += "C: RCPT TO:<" + address + ">\nS: 250 Ok\n";
    // The To header repeats the input unchanged, while the RCPT lines above use the parsed
    // addresses. For the group row the header therefore still says "Team:" and ";", and the
    // envelope has just the two members.
    script
        += "C: DATA\nS: 354 go\nC: To: " + c.to + "\nC: From: user0@site0\nC: Subject: Lunch\nC: " + dateLine() + "\n";
    // An empty cc must leave out the header altogether, not send a bare "cc:" line.
    if (!c.cc.empty())
        script += "C: cc: " + removeBlanks(c.cc) + "\n";
    script += "C: " + messageIdLine(1) + "\nC:\nC: plain\nC: .\nS: 250 Ok\nC: QUIT\nS: 221 Bye\n";
    EXPECT_TRUE(send(script, c.to, c.cc, false));
    EXPECT_TRUE(errors.empty());
}

const RecipientCase recipientCases[] = {
    { "QuotedNameWithComma", "\"Last, First\" <last@site1>", "", { "last@site1" } },
    { "QuotedNameWithCommaInCc", "user1@site1", "\"Last, First\" <last@site1>, user2@site2",
        { "user1@site1", "last@site1", "user2@site2" } },
    { "CommentWithComma", "user1@site1 (Room 2, East)", "", { "user1@site1" } },
    { "Group", "Team: user1@site1, \"B, A\" <user2@site2>;", "", { "user1@site1", "user2@site2" } },
    { "ParametersFromAHostileFromStayOut", "eve@evil.example> NOTIFY=SUCCESS ORCPT=rfc822;x@y", "",
        { "eve@evil.example" } },
};
INSTANTIATE_TEST_SUITE_P(Rows, Recipients, ::testing::ValuesIn(recipientCases),
    [](const auto& info) { return std::string(info.param.name); });

// A value that would split a line, or an address the envelope cannot carry,
// is refused before anything is sent: the server never sees a connection,
// so no half-sent mail and no smuggled command can reach it.
struct RefusedCase {
    const char* name;
    // In each row one field is bad and the others are usable, so a refusal can be put down to that
    // field. The user matters because the sender's own address is made from it and goes into MAIL
    // FROM.
    std::string to, subject, cc, fullname, user;
};

class RefusedValues : public SendMailTest, public ::testing::WithParamInterface<RefusedCase> { };

TEST_P(RefusedValues, NothingReachesTheServer)
{
    const RefusedCase& c = GetParam();
    settings().fullname = c.fullname;
    settings().user = c.user;
    mailDir.write("POST.LOG", "");
    const AnyAddressListener listener;
    settings().smtpHost = "127.0.0.1:" + std::to_string(listener.port());
    settings().timeout = 1; // a client that did connect waits for no greeting
    // Declared outside the block so the result outlives the FastClock, which is in force for this
    // one call.
    bool sent;
    {
        FastClock clock(2);
        sent = SendMail(c.to, c.subject, c.cc, bodyPath, true);
    }
    EXPECT_FALSE(sent);
    EXPECT_FALSE(listener.attempted()) << "no connection";
    // ASSERT, not EXPECT, because errors[0] is read next and must exist. One bad value has to give
    // one report, not several.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nothing was sent"), std::string::npos) << errors[0];
    EXPECT_EQ(mailDir.read("POST.LOG"), "");
    // No NEWS.ID means no message number was used up, so the check of the values comes before the
    // identifier is made.
    EXPECT_FALSE(fileExists(mailDir.file("NEWS.ID")));
}

// The columns are name, to, subject, cc, fullname and user. A lone carriage return or line feed
// counts as a line break just as the pair does, and a quoted local part with a blank is refused
// although quoting is legal in mail addresses.
const RefusedCase refusedCases[] = {
    { "SubjectWithLineBreaks", "user1@site1", "Lunch\r\n.\r\nMAIL FROM:<eve@x>", "", "", "user0" },
    { "SubjectWithControlCharacter", "user1@site1", "Lunch\x1B", "", "", "user0" },
    { "ToWithLineBreak", "user1@site1\r\nRCPT TO:<eve@x>", "Lunch", "", "", "user0" },
    { "CcWithLoneCarriageReturn", "user1@site1", "Lunch", "user2@site2\rRCPT TO:<eve@x>", "", "user0" },
    { "FullNameWithLineFeed", "user1@site1", "Lunch", "", "Eve\nBcc: eve@x", "user0" },
    { "QuotedBlankInAddress", "\"eve NOTIFY=SUCCESS\"@evil.example", "Lunch", "", "", "user0" },
    { "NoAddressInTo", "a b@c", "Lunch", "", "", "user0" },
    { "OwnAddressWithAngleBracket", "user1@site1", "Lunch", "", "", "user0> NOTIFY=NEVER" },
};
INSTANTIATE_TEST_SUITE_P(Rows, RefusedValues, ::testing::ValuesIn(refusedCases),
    [](const auto& info) { return std::string(info.param.name); });

// 251 is a success code in SMTP, but SendMail goes on only with 250 here and treats the forwarding
// reply as a failure. The script ends at that reply, so it has no place for a RCPT for user2 or
// user3, a DATA or a QUIT.
TEST_F(SendMailTest, RecipientAnswered251FailsBeforeData)
{
    mailDir.write("POST.LOG", "");
    EXPECT_FALSE(send(Envelope + "C: RCPT TO:<user1@site1>\nS: 251 User not local; will forward\n",
        "user1@site1, user2@site2", "user3@site3"));
    // No QUIT before DATA was accepted, nothing logged, no identifier used.
    EXPECT_EQ(mailDir.read("POST.LOG"), "");
    EXPECT_FALSE(fileExists(mailDir.file("NEWS.ID")));
}

TEST_F(SendMailTest, RefusedFinalReplyStillSaysQuit)
{
    const std::string data = "C: To: user1@site1\nC: From: user0@site0\nC: Subject: Lunch\nC: " + dateLine() + "\nC: "
        + messageIdLine(1) + "\nC:\nC: body line\nC: ..\nC: ....\nC: ..leading dot\n" + "C: -- \nC: sig line\nC: .\n";
    // The 554 arrives after the closing dot, so the whole message has gone out by then. The result
    // must be false, and the session must still be ended with QUIT, unlike a failure before DATA.
    EXPECT_FALSE(send(Envelope + "C: RCPT TO:<user1@site1>\nS: 250 Ok\nC: DATA\nS: 354 go\n" + data
            + "S: 554 5.7.1 Rejected\nC: QUIT\nS: 221 Bye\n",
        "user1@site1", ""));
}

TEST_F(SendMailTest, LongBodyPathSendsTheBody)
{
    // Padding brings the directory to 190 characters, the slash makes 191 and "body.txt" adds 8,
    // giving 199. The temporary path itself must not exceed 190, or the unsigned subtraction wraps
    // round and the string constructor throws.
    const std::string directory = mailDir.path() + std::string(190 - mailDir.path().size(), 'b') + "/";
    std::filesystem::create_directories(directory);
    bodyPath = directory + "body.txt"; // 199 characters
    ASSERT_EQ(bodyPath.size(), 199u);
    // write() takes names relative to the temporary directory, so that prefix is cut off again.
    mailDir.write(bodyPath.substr(mailDir.path().size()), crlfLines({ "the long way" }));
    const std::string data = "C: To: user1@site1\nC: From: user0@site0\nC: Subject: Lunch\nC: " + dateLine()
        + "\nC: " + messageIdLine(1) + "\nC:\nC: the long way\nC: .\n";
    EXPECT_TRUE(send(Envelope + "C: RCPT TO:<user1@site1>\nS: 250 Ok\nC: DATA\nS: 354 go\n" + data
            + "S: 250 Ok\nC: QUIT\nS: 221 Bye\n",
        "user1@site1", "", false));
}

// A mail whose body cannot be read is not sent at all: the server would
// accept it with an empty body and the user would think it gone.
// A server that takes connections but never greets: any connection attempt
// waits in its queue, where the test sees it.
class SilentListener {
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // EXPECT is used throughout because gtest's ASSERT macros return from the function, which
        // a constructor does not allow.
        EXPECT_GE(m_fd, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, so the system picks a free one; getsockname below
        // finds out which. After listen the kernel completes connections by itself, without any
        // accept.
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        socklen_t size = sizeof address;
        EXPECT_EQ(::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    // The destructor closes the descriptor, so a copy would close it twice.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    uint16_t port() const { return m_port; }
    bool attempted() const
    {
        // A pending connection makes a listening socket readable. The timeout of 0 means the test
        // looks once and does not wait, so this belongs after SendMail has returned. An error from
        // poll counts as an attempt too, which fails the test rather than hiding the problem.
        pollfd waiting { m_fd, POLLIN, 0 };
        return ::poll(&waiting, 1, 0) != 0;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

TEST_F(SendMailTest, UnreadableBodyIsNotSent)
{
    // A directory is a case of its own: on Linux it can be opened for reading and fails only at
    // the read, so checking the open alone would let it through.
    std::filesystem::create_directories(mailDir.file("adirectory"));
    const std::string cases[] = { mailDir.file("missing.txt"), mailDir.file("adirectory") };
    for (const std::string& path : cases) {
        // A new listener for each path, so an attempt in one pass cannot show up in the next.
        SilentListener listener;
        settings().smtpHost = "127.0.0.1:" + std::to_string(listener.port());
        settings().timeout = 1;
        mailDir.write("POST.LOG", "");
        bool sent;
        {
            FastClock clock(2);
            sent = SendMail("user1@site1", "s", "", path, true);
        }
        EXPECT_FALSE(sent) << path;
        EXPECT_FALSE(listener.attempted()) << path << ": no connection attempt";
        EXPECT_EQ(mailDir.read("POST.LOG"), "") << path;
        EXPECT_FALSE(fileExists(mailDir.file("NEWS.ID"))) << path;
        // The statuses pile up over both passes, but the text contains the path, so each pass
        // finds its own message.
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Unable to read " + path), statuses.end()) << path;
    }
}

// An attached file that cannot be read stops the mail before it connects,
// with the file and the reason said, though the others could be read.
TEST_F(SendMailTest, UnreadableAttachmentIsNotSent)
{
    std::filesystem::create_directories(mailDir.file("adirectory"));
    mailDir.write("fine.txt", "readable");
    for (const std::string& path : { mailDir.file("missing.bin"), mailDir.file("adirectory") }) {
        // The size check below expects one error per pass, so those of the pass before have to go.
        errors.clear();
        SilentListener listener;
        settings().smtpHost = "127.0.0.1:" + std::to_string(listener.port());
        MailExtras extras;
        // The readable file comes first, so stopping shows that the whole list is read before the
        // connection is opened.
        extras.attachments = { mailDir.file("fine.txt"), path };
        EXPECT_FALSE(SendMail("user1@site1", "s", "", bodyPath, true, extras)) << path;
        EXPECT_FALSE(listener.attempted()) << path << ": no connection attempt";
        ASSERT_EQ(errors.size(), 1u) << path;
        // rfind with position 0 asks whether the text starts with this. The reason after the colon
        // is left open, as its wording comes from elsewhere.
        EXPECT_EQ(errors[0].rfind("Unable to read the attached file " + path + ": ", 0), 0u) << errors[0];
        EXPECT_FALSE(fileExists(mailDir.file("NEWS.ID"))) << path;
    }
}

// Cancel while the message goes out: the final "." never follows, so the
// server drops what came, and the mail is not reported sent.
TEST_F(SendMailTest, CancelStopsBeforeTheFinalDot)
{
    // Pressed once the message has begun.
    setAbortHook([this] { return std::find(statuses.begin(), statuses.end(), "Mailing") != statuses.end(); });
    // The script ends with the blank line after the headers: no body line, no "." and no QUIT may
    // follow.
    const std::string script = Envelope
        + "C: RCPT TO:<user1@site1>\nS: 250 Ok\nC: DATA\nS: 354 go ahead\n"
          "C: To: user1@site1\nC: From: user0@site0\nC: Subject: Lunch\nC: "
        + dateLine() + "\nC: " + messageIdLine(1) + "\nC:\n";
    EXPECT_FALSE(send(script, "user1@site1", ""));
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Mail cancelled - nothing was sent"), statuses.end());
}

TEST_F(SendMailTest, WrongGreetingAndUnreachableServer)
{
    // A greeting other than 220 ends the attempt before the client has said anything, not even
    // HELO or QUIT.
    EXPECT_FALSE(send("S: 554 no service here\n", "user1@site1", ""));
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    // SendMail is called directly, because send() would start a server of its own and overwrite
    // this host.
    settings().smtpHost = "127.0.0.1:" + std::to_string(refusing.port());
    EXPECT_FALSE(SendMail("user1@site1", "s", "", mailDir.file("body.txt"), false));
}

} // namespace
