#include "mail/send_mail.h"
#include "message/new_message_id.h"

#include "mail/folder_reader.h"
#include "mail/smtp_login.h"
#include "message/post_log.h"
#include "mime/encoded_addresses.h"
#include "mime/encoded_words.h"
#include "mime/envelope_addresses.h"
#include "mime/forwarded_message.h"
#include "mime/outgoing_body.h"
#include "mime/outgoing_text.h"
#include "net/clear_login.h"
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/date_text.h"
#include "net/resolver.h"
#include "net/time_client.h"
#include "net/tls_start.h"
#include "net/user_feedback.h"
#include "platform/files/file_handle.h"
#include "platform/files/host_path.h"
#include "settings/settings.h"
#include "text/control_characters.h"
#include "text/fileutil.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr size_t ReadChunkSize = 65536;

uint32_t smtpAddress = 0;
uint16_t smtpPort = 25;

Connection& mailConnection()
{
    // SMTP replies have "nnn-" continuation lines (EHLO lists the extensions).
    static Connection connection(ReplyLines::Continued);
    return connection;
}

// The lines of the body or signature file, as they will be sent: whole, as
// the user wrote them. False when the file cannot be opened or a read fails;
// the lines read up to then are kept.
bool readFileLines(const std::string& path, std::vector<std::string>& lines)
{
    FileHandle file(openFile(path, "rb"));
    if (!file)
        return false;
    FolderReader reader(file.get());
    std::string line;
    while (!reader.atEnd()) {
        bool read = reader.readLine(line, std::numeric_limits<size_t>::max());
        lines.push_back(line);
        if (!read)
            break;
    }
    return !reader.failed();
}

// The whole of a file's bytes. False, with the system's reason, when it
// cannot be opened or a read fails.
bool readWholeFile(const std::string& path, std::string& content, std::string& reason)
{
    errno = 0;
    FileHandle file(openFile(path, "rb"));
    if (!file) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    char buffer[ReadChunkSize];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        content.append(buffer, got);
    if (std::ferror(file.get())) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

// The attached files, read whole before anything is sent. False, with the
// reason reported, when one cannot be read.
bool readAttachments(const std::vector<std::string>& paths, std::vector<OutgoingAttachment>& attachments)
{
    for (const std::string& path : paths) {
        OutgoingAttachment attachment;
        attachment.name = path.substr(path.find_last_of('/') + 1);
        std::string reason;
        if (!readWholeFile(path, attachment.content, reason)) {
            reportError("Unable to read the attached file " + path + ": " + reason + "; nothing was sent");
            return false;
        }
        attachments.push_back(std::move(attachment));
    }
    return true;
}

// RCPT TO for each address; false at the first refusal.
bool sendRecipients(Connection& conn, const std::vector<std::string>& addresses)
{
    for (const std::string& address : addresses)
        if (!replyIs(sendCommandShown(conn, "RCPT TO:<" + address + ">"), 250))
            return false;
    return true;
}

// The header values and the envelope, checked before anything is sent:
// values from outside (a reply's addresses, a Subject being answered) must
// not split a line, and every address must be one the envelope can carry.
// False, with the reason reported, when one is refused.
bool checkOutgoing(const std::string& to, const std::string& subject, const std::string& cc,
    const std::string& senderAddress, EnvelopeAddresses& toAddresses, EnvelopeAddresses& ccAddresses)
{
    const std::string_view broken = firstValueNotOneLine(
        { { "To", to }, { "Subject", subject }, { "Cc", cc }, { "full name", settings().fullname } });
    if (!broken.empty()) {
        reportError("The " + std::string(broken) + " holds a line break or a control character; nothing was sent");
        return false;
    }
    if (!isEnvelopeAddress(senderAddress)) {
        reportError("The own address \"" + blankControlCharacters(senderAddress)
            + "\" (user and site) cannot be sent as a sender; nothing was sent");
        return false;
    }
    toAddresses = envelopeAddresses(to);
    ccAddresses = envelopeAddresses(cc);
    for (const EnvelopeAddresses* addresses : { &toAddresses, &ccAddresses }) {
        if (!addresses->ok()) {
            reportError(addresses->refusal + "; nothing was sent");
            return false;
        }
    }
    return true;
}

// The typed text and signature and the forwarded message, as one
// multipart/mixed entity after the mail's own header lines.
OutgoingBody forwardingBody(
    std::vector<std::string> body, std::vector<std::string> signature, const std::string& message)
{
    (void)makeOutgoingText(body);
    (void)makeOutgoingText(signature);
    body.insert(body.end(), signature.begin(), signature.end());
    MimeEntity entity = forwardingEntity(body, message);
    return { std::move(entity.headerLines), std::move(entity.bodyLines) };
}

// STARTTLS, the handshake and the EHLO again, whose lines replace those of
// the EHLO in the clear: what the server offered there no longer counts.
bool startSmtpTls(Connection& conn, const std::string& greetingName, std::vector<std::string>& lines)
{
    const std::string& host = settings().smtpHost;
    const Reply reply = sendCommandShown(conn, "STARTTLS");
    if (!replyIs(reply, 220)) {
        refuseUpgrade(conn, host, "STARTTLS", reply);
        return false;
    }
    if (!secureConnection(conn, host))
        return false;
    return replyIs(sendCommandShown(conn, "EHLO " + greetingName, lines), 250);
}

// The greeting exchange: HELO as it always was when neither TLS nor a login
// is configured; otherwise EHLO, STARTTLS with a second EHLO where asked for,
// and the login, which goes in clear only as net/clear_login.h allows.
bool greetServer(Connection& conn, TlsMode tls, const std::string& greetingName)
{
    const Settings& s = settings();
    const bool login = !s.smtpUsername.empty();
    if (tls == TlsMode::Off && !login)
        return replyIs(sendCommandShown(conn, "HELO " + greetingName), 250);

    std::vector<std::string> lines;
    if (!replyIs(sendCommandShown(conn, "EHLO " + greetingName, lines), 250))
        return false;
    if (tls == TlsMode::StartTls && !startSmtpTls(conn, greetingName, lines))
        return false;
    if (!login)
        return true;

    if (!clearLoginAllowed(conn, smtpAddress, s.smtpHost)) {
        switch (decideClearLogin("SMTP", s.smtpHost, parseEhloReply(lines).startTls)) {
        case ClearLogin::Send:
            break;
        case ClearLogin::Refuse:
            return false;
        case ClearLogin::StartTls:
            if (!startSmtpTls(conn, greetingName, lines))
                return false;
            // Remembered: the next mail encrypts before it logs in.
            settings().smtpTls = TlsMode::StartTls;
            break;
        }
    }
    const std::string name = tlsHostName(s.smtpHost);
    Reply reply;
    switch (smtpLogin(conn, parseEhloReply(lines), s.smtpUsername, s.smtpPassword, reply)) {
    case SmtpLogin::LoggedIn:
        showStatus(reply.text());
        return true;
    case SmtpLogin::Refused:
        reportError(name + " refused the SMTP login: " + reply.text());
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
    const std::string& bodyFile, bool appendSignature, const MailExtras& extras)
{
    const Settings& s = settings();
    // The fields go out whole, however long: long header lines are folded.
    const std::string& to = toText;
    const std::string& subject = subjectText;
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
    std::vector<OutgoingAttachment> attachments;
    if (!readAttachments(extras.attachments, attachments))
        return false;
    if (!extras.forwardedMessage.empty() && !attachments.empty()) {
        reportError("Files cannot be attached to a message forwarded whole; nothing was sent");
        return false;
    }
    OutgoingBody outgoing;
    if (!extras.forwardedMessage.empty()) {
        outgoing = forwardingBody(std::move(body), std::move(signature), extras.forwardedMessage);
    } else {
        body.insert(body.end(), signature.begin(), signature.end());
        outgoing = outgoingBody(std::move(body), holdsEightBit(subject) || holdsEightBit(s.fullname), attachments);
    }
    attachments.clear();

    std::string fromText = s.user + "@" + s.site;
    if (!s.fullname.empty())
        fromText += " (" + encodeHeaderText(s.fullname) + ")";
    std::string greetingName;
    if (!reverseLookup(s.net.ownAddress, greetingName))
        greetingName = addressText(s.net.ownAddress);
    const std::string cc = removeBlanks(ccText);
    const std::string senderAddress = s.user + "@" + s.site;
    EnvelopeAddresses toAddresses, ccAddresses;
    if (!checkOutgoing(to, subject, cc, senderAddress, toAddresses, ccAddresses))
        return false;
    for (const std::string& line : extras.headerLines) {
        if (!isOneLineHeaderValue(line)) {
            reportError("A reply header holds a line break or a control character; nothing was sent");
            return false;
        }
    }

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
        Reply greeting;
        readReply(conn, greeting);
        showStatus(greeting.text());
        if (!replyIs(greeting, 220))
            return;
        if (!greetServer(conn, tls, greetingName))
            return;
        if (!replyIs(sendCommandShown(conn, "MAIL FROM: <" + senderAddress + ">"), 250))
            return;
        if (!sendRecipients(conn, toAddresses.addresses) || !sendRecipients(conn, ccAddresses.addresses))
            return;
        if (!replyIs(sendCommandShown(conn, "DATA"), 354))
            return;

        setProgress(extras.attachments.empty()
                ? "Mailing"
                : "Mailing " + numberText(int32_t(outgoing.lines.size())) + " lines - sent");
        PostLogWriter writer(conn, s.maildir);
        writer.sendHeader("To: " + encodeAddressHeader(to));
        writer.sendHeader("From: " + fromText);
        writer.sendHeader("Subject: " + encodeHeaderText(subject));
        writer.send("Date: " + dateHeaderNow());
        if (!cc.empty())
            writer.sendHeader("cc: " + encodeAddressHeader(cc));
        writer.send("Message-ID: " + makeMessageId(timeServerNow()));
        for (const std::string& line : extras.headerLines)
            writer.sendHeader(line);
        for (const std::string& line : outgoing.headerLines)
            writer.send(line);
        writer.send("");
        for (const std::string& line : outgoing.lines) {
            // Without its "." line the server drops what it got.
            if (abortQuery()) {
                clearProgress();
                showStatus("Mail cancelled - nothing was sent");
                return;
            }
            writer.sendStuffed(line);
        }
        writer.send(".");

        Reply reply;
        readReply(conn, reply);
        showStatus(reply.text());
        result = replyIs(reply, 250);
        (void)sendCommandShown(conn, "QUIT");
        clearProgress();
    };
    conversation();
    conn.close();
    return result;
}
