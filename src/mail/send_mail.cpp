#include "mail/send_mail.h"

#include "mail/folder_reader.h"
#include "mail/smtp_login.h"
#include "mime/encoded_addresses.h"
#include "mime/encoded_words.h"
#include "mime/outgoing_text.h"
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/date_text.h"
#include "net/resolver.h"
#include "net/time_client.h"
#include "net/tls_start.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "news/post_log.h"
#include "platform/files/file_handle.h"
#include "platform/files/host_path.h"
#include "settings/settings.h"
#include "text/fileutil.h"
#include "text/textutil.h"

#include <cstdio>
#include <vector>

namespace {

uint32_t smtpAddress = 0;
uint16_t smtpPort = 25;

Connection& mailConnection()
{
    // SMTP replies have "nnn-" continuation lines (EHLO lists the extensions).
    static Connection connection(ReplyLines::Continued);
    return connection;
}

int32_t replyCode(const std::string& reply)
{
    std::string text = reply;
    return takeNumber(text);
}

// The lines of the body or signature file, as they will be sent. False when
// the file cannot be opened or a read fails; the lines read up to then are
// kept.
bool readFileLines(const std::string& path, std::vector<std::string>& lines)
{
    FileHandle file(openFile(path, "rb"));
    if (!file)
        return false;
    FolderReader reader(file.get());
    std::string line;
    while (!reader.atEnd()) {
        bool read = reader.readLine(line);
        lines.push_back(line);
        if (!read)
            break;
    }
    return !reader.failed();
}

// RCPT TO for each comma-separated piece; false at the first refusal.
bool sendRecipients(Connection& conn, std::string list)
{
    while (!list.empty()) {
        std::string piece;
        splitAt(piece, list, ',');
        std::string address = ExtractAddress(piece);
        if (address.empty())
            continue;
        if (replyCode(sendCommandShown(conn, "RCPT TO:<" + address + ">")) != 250)
            return false;
    }
    return true;
}

bool isLoopback(uint32_t address)
{
    return (reinterpret_cast<const uint8_t*>(&address)[0]) == 127;
}

// The greeting exchange: HELO as it always was when neither TLS nor a login
// is configured; otherwise EHLO, STARTTLS with a second EHLO where asked for,
// and the login, which goes only over TLS or to a loopback address.
bool greetServer(Connection& conn, TlsMode tls, const std::string& greetingName)
{
    const Settings& s = settings();
    const bool login = !s.smtpUsername.empty();
    if (tls == TlsMode::Off && !login)
        return replyCode(sendCommandShown(conn, "HELO " + greetingName)) == 250;

    std::vector<std::string> lines;
    if (replyCode(sendCommandShown(conn, "EHLO " + greetingName, lines)) != 250)
        return false;
    if (tls == TlsMode::StartTls) {
        const std::string reply = sendCommandShown(conn, "STARTTLS");
        if (replyCode(reply) != 220) {
            refuseUpgrade(conn, s.smtpHost, "STARTTLS", reply);
            return false;
        }
        if (!secureConnection(conn, s.smtpHost))
            return false;
        // What the server offered in the clear no longer counts.
        if (replyCode(sendCommandShown(conn, "EHLO " + greetingName, lines)) != 250)
            return false;
    }
    if (!login)
        return true;

    const std::string name = tlsHostName(s.smtpHost);
    if (conn.tlsProtocol().empty() && !isLoopback(smtpAddress)) {
        reportError("The SMTP password is not sent to " + name + " without TLS");
        return false;
    }
    std::string reply;
    switch (smtpLogin(conn, parseEhloReply(lines), s.smtpUsername, s.smtpPassword, reply)) {
    case SmtpLogin::LoggedIn:
        showStatus(reply);
        return true;
    case SmtpLogin::Refused:
        reportError(name + " refused the SMTP login: " + reply);
        return false;
    case SmtpLogin::NoMechanism:
        reportError(name + " offers no SMTP login (AUTH PLAIN or LOGIN)");
        return false;
    }
    return false;
}

} // namespace

void resetSendMailState()
{
    smtpAddress = 0;
    smtpPort = 25;
}

bool SendMail(const std::string& toText, const std::string& subjectText, const std::string& ccText,
    const std::string& bodyFile, bool appendSignature)
{
    const Settings& s = settings();
    const std::string to = bounded(toText);
    const std::string subject = bounded(subjectText);
    // The body is read before anything is sent: a mail whose body cannot be
    // read would be accepted empty and reported as sent.
    std::vector<std::string> body;
    if (!readFileLines(bodyFile, body)) {
        showStatus("Unable to read " + bodyFile);
        return false;
    }

    // The signature is read before anything is sent too: its text decides,
    // with the subject, the full name and the body, whether the mail goes out
    // as UTF-8 under MIME headers.
    std::vector<std::string> signature;
    if (appendSignature && !s.signame.empty() && fileExists(s.signame))
        (void)readFileLines(s.signame, signature); // what could be read of it
    bool eightBit = holdsEightBit(subject) || holdsEightBit(s.fullname);
    for (const auto* lines : { &body, &signature })
        for (const std::string& line : *lines)
            eightBit = eightBit || holdsEightBit(line);

    std::string sender = s.user + "@" + s.site;
    std::string fromText = sender;
    if (!s.fullname.empty()) {
        sender += " (" + s.fullname + ")";
        fromText += " (" + encodeHeaderText(s.fullname) + ")";
    }
    std::string greetingName;
    if (!reverseLookup(s.net.ownAddress, greetingName))
        greetingName = addressText(s.net.ownAddress);
    const std::string cc = removeBlanks(bounded(ccText));

    Connection& conn = mailConnection();
    conn.close();

    // No SMTP host set: nowhere to connect, not even to the last address found.
    if (s.smtpHost.empty())
        return false;
    showStatus("Looking up " + s.smtpHost);
    lookupHost(s.smtpHost, smtpAddress, smtpPort);
    const std::string hostText = s.smtpHost + " (" + addressText(smtpAddress) + ")";
    showStatus("Connecting to SMTP host " + hostText);
    // Never found (the lookup has said so): address 0 would reach this machine.
    if (smtpAddress == 0)
        return false;
    const TlsMode tls = tlsModeInForce(s.smtpTls, "smtp-tls", smtpPort, SmtpsPort);
    if (tls == TlsMode::Invalid)
        return false;
    if (!conn.open(smtpAddress, smtpPort))
        return false;
    showStatus("Connected to SMTP host " + hostText);

    bool result = false;
    auto conversation = [&]() {
        if (!conn.isConnected())
            return;
        if (tls == TlsMode::Implicit && !secureConnection(conn, s.smtpHost))
            return;
        std::string greeting;
        readReply(conn, greeting);
        showStatus(greeting);
        if (replyCode(greeting) != 220)
            return;
        if (!greetServer(conn, tls, greetingName))
            return;
        if (replyCode(sendCommandShown(conn, "MAIL FROM: <" + ExtractAddress(sender) + ">")) != 250)
            return;
        if (!sendRecipients(conn, to) || !sendRecipients(conn, cc))
            return;
        if (replyCode(sendCommandShown(conn, "DATA")) != 354)
            return;

        setProgress("Mailing");
        PostLogWriter writer(conn, s.maildir);
        writer.send("To: " + encodeAddressHeader(to));
        writer.send("From: " + fromText);
        writer.send("Subject: " + encodeHeaderText(subject));
        writer.send("Date: " + dateHeaderNow());
        if (!cc.empty())
            writer.send("cc: " + encodeAddressHeader(cc));
        writer.send("Message-ID: " + makeMessageId(timeServerNow()));
        if (eightBit)
            for (std::string_view line : Utf8TextHeaderLines)
                writer.send(std::string(line));
        writer.send("");
        for (const std::string& line : body)
            writer.sendStuffed(line);
        for (const std::string& line : signature)
            writer.sendStuffed(line);
        writer.send(".", 1);

        std::string reply;
        readReply(conn, reply);
        showStatus(reply);
        result = replyCode(reply) == 250;
        (void)sendCommandShown(conn, "QUIT");
        clearProgress();
    };
    conversation();
    conn.close();
    return result;
}
