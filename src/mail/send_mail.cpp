#include "mail/send_mail.h"

#include "mail/folder_reader.h"
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/date_text.h"
#include "net/resolver.h"
#include "net/time_client.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "news/post_log.h"
#include "platform/files/host_path.h"
#include "settings/fileutil.h"
#include "settings/settings.h"
#include "settings/textutil.h"

#include <cstdio>

namespace {

uint32_t smtpAddress = 0;
uint16_t smtpPort = 25;

Connection& mailConnection()
{
    static Connection connection;
    return connection;
}

int32_t replyCode(const std::string& reply)
{
    std::string text = reply;
    return takeNumber(text);
}

// The message body and signature files: their lines with dot-stuffing; a file
// that cannot be opened gives no lines.
void sendFile(PostLogWriter& writer, const std::string& path)
{
    FILE* file = openFile(path, "rb");
    if (!file)
        return;
    FolderReader reader(file);
    std::string line;
    while (!reader.atEnd()) {
        bool read = reader.readLine(line);
        writer.sendStuffed(line);
        if (!read)
            break;
    }
    std::fclose(file);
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

} // namespace

void resetSendMailState()
{
    smtpAddress = 0;
    smtpPort = 25;
}

bool SendMail(const std::string& toText, const std::string& subjectText, const std::string& ccText,
    const std::string& bodyFileText, bool appendSignature)
{
    const Settings& s = settings();
    const std::string to = bounded(toText);
    const std::string subject = bounded(subjectText);
    const std::string bodyFile = bounded(bodyFileText, 79);

    std::string sender = s.user + "@" + s.site;
    if (!s.fullname.empty())
        sender += " (" + s.fullname + ")";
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
    if (!conn.open(smtpAddress, smtpPort))
        return false;
    showStatus("Connected to SMTP host " + hostText);

    bool result = false;
    auto conversation = [&]() {
        if (!conn.isConnected())
            return;
        std::string greeting;
        readReply(conn, greeting);
        showStatus(greeting);
        if (replyCode(greeting) != 220)
            return;
        if (replyCode(sendCommandShown(conn, "HELO " + greetingName)) != 250)
            return;
        if (replyCode(sendCommandShown(conn, "MAIL FROM: <" + ExtractAddress(sender) + ">")) != 250)
            return;
        if (!sendRecipients(conn, to) || !sendRecipients(conn, cc))
            return;
        if (replyCode(sendCommandShown(conn, "DATA")) != 354)
            return;

        setProgress("Mailing");
        PostLogWriter writer(conn, s.maildir);
        writer.send("To: " + to);
        writer.send("From: " + sender);
        writer.send("Subject: " + subject);
        writer.send("Date: " + dateHeaderNow());
        if (!cc.empty())
            writer.send("cc: " + cc);
        writer.send("Message-ID: " + makeMessageId(timeServerNow()));
        writer.send("");
        sendFile(writer, bodyFile);
        if (appendSignature && !s.signame.empty() && fileExists(s.signame))
            sendFile(writer, s.signame);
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
