#include "mail/send_mail.h"

#include "mail/folder_reader.h"
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/date_text.h"
#include "net/resolver.h"
#include "net/time_client.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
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

// Every line of the message goes to the server and, while POST.LOG is kept,
// to the log as well, exactly as sent.
class MessageWriter {
public:
    MessageWriter(Connection& conn, FILE* log)
        : m_conn(conn)
        , m_log(log)
    {
    }
    void send(const std::string& line, uint8_t flag = 0)
    {
        m_conn.writeLine(line, flag);
        if (m_log) {
            // A failing log never stops the mail.
            (void)std::fwrite(line.data(), 1, line.size(), m_log);
            (void)std::fwrite("\r\n", 1, 2, m_log);
        }
        stepProgress();
    }
    // A text file's lines with dot-stuffing; a file that cannot be opened
    // gives no lines.
    void sendFile(const std::string& path)
    {
        FILE* file = openFile(path, "rb");
        if (!file)
            return;
        FolderReader reader(file);
        std::string line;
        while (!reader.atEnd()) {
            bool read = reader.readLine(line);
            if (!line.empty() && line[0] == '.')
                line.insert(0, 1, '.');
            send(line);
            if (!read)
                break;
        }
        std::fclose(file);
    }

private:
    Connection& m_conn;
    FILE* m_log;
};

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

    showStatus("Looking up " + s.smtpHost);
    lookupHost(s.smtpHost, smtpAddress, smtpPort);
    const std::string hostText = s.smtpHost + " (" + addressText(smtpAddress) + ")";
    showStatus("Connecting to SMTP host " + hostText);
    if (smtpAddress == 0)
        return false;
    if (!conn.open(smtpAddress, smtpPort))
        return false;
    showStatus("Connected to SMTP host " + hostText);

    bool result = false;
    FILE* log = nullptr;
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
        const std::string logPath = s.maildir + "POST.LOG";
        if (fileExists(logPath))
            log = openFile(logPath, "ab");
        MessageWriter writer(conn, log);
        writer.send("To: " + to);
        writer.send("From: " + sender);
        writer.send("Subject: " + subject);
        writer.send("Date: " + dateHeaderNow());
        if (!cc.empty())
            writer.send("cc: " + cc);
        writer.send("Message-ID: " + makeMessageId(timeServerNow()));
        writer.send("");
        writer.sendFile(bodyFile);
        if (appendSignature && !s.signame.empty() && fileExists(s.signame))
            writer.sendFile(s.signame);
        writer.send(".", 1);

        std::string reply;
        readReply(conn, reply);
        showStatus(reply);
        result = replyCode(reply) == 250;
        (void)sendCommandShown(conn, "QUIT");
        clearProgress();
    };
    conversation();

    if (log)
        std::fclose(log);
    conn.close();
    return result;
}
