// The files attached in the mail dialog: listed with their sizes, taken off
// again with Remove, refused with the reason when they cannot be read, and
// sent under a busy dialog that offers Cancel.
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "framework/list_box.h"
#include "message/article_text.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "resources/control_ids.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "ui/attachment_list.h"
#include "ui/mail_dialog.h"

namespace {

struct SizeCase {
    uintmax_t bytes;
    const char* shown;
};

TEST(AttachmentSizes, ShownInTheUnitThatReads)
{
    const SizeCase cases[] = { { 0, "0 bytes" }, { 1023, "1023 bytes" }, { 1024, "1.0 KB" }, { 12800, "12.5 KB" },
        { 20 * 1024 * 1024, "20.0 MB" } };
    for (const SizeCase& c : cases)
        EXPECT_EQ(attachmentSizeText(c.bytes), c.shown) << c.bytes;
}

class MailAttachments : public ::testing::Test {
protected:
    // The greeting name's reverse lookup gets an answer at once: no such
    // name, from a name server of the test's own.
    void SetUp() override
    {
        setenv("EXCELAN", dir.path().c_str(), 1);
        resetResolverState();
        setSocketLayerReady(true);
        setNameServerPort(nameServer.port());
        settings().net.setNameServer(1, ScriptedServer::loopback());
    }
    void TearDown() override
    {
        setSocketLayerReady(false);
        resetResolverState();
        resetSettings(settings());
        unsetenv("EXCELAN");
    }

    std::vector<std::string> listed() const
    {
        std::vector<std::string> rows;
        ListBox* box = dialog.listBox(MailControl::Attachments);
        for (int row = 0; row < box->stringCount(); ++row)
            rows.push_back(box->stringAt(row));
        return rows;
    }

    TempDir dir;
    ScriptedUdpServer nameServer { noSuchNameAnswer };
    ArticleText article;
    MailDialog dialog { nullptr, "Mail_dlg", MailDialog::Mail, article };
};

TEST_F(MailAttachments, ListedWithSizesAndRemovedAgain)
{
    dir.write("a.txt", "12345");
    dir.write("K\xc3\xb6ln.pdf", std::string(2048, 'x'));
    dir.write("c.bin", "");
    for (const char* name : { "a.txt", "K\xc3\xb6ln.pdf", "c.bin" })
        ASSERT_TRUE(dialog.attachFile(dir.file(name)));
    EXPECT_EQ(listed(), (std::vector<std::string> { "a.txt\t5 bytes", "K\xc3\xb6ln.pdf\t2.0 KB", "c.bin\t0 bytes" }));

    dialog.listBox(MailControl::Attachments)->setSelIndex(1);
    DialogAnswerer::clickButton(MailControl::Remove)(&dialog);
    EXPECT_EQ(listed(), (std::vector<std::string> { "a.txt\t5 bytes", "c.bin\t0 bytes" }));
    EXPECT_EQ(dialog.attachments.paths(), (std::vector<std::string> { dir.file("a.txt"), dir.file("c.bin") }));
    // Nothing selected: Remove takes nothing off.
    dialog.listBox(MailControl::Attachments)->setSelIndex(-1);
    DialogAnswerer::clickButton(MailControl::Remove)(&dialog);
    EXPECT_EQ(dialog.attachments.paths().size(), 2u);
}

TEST_F(MailAttachments, FileThatCannotBeReadIsRefusedWithTheReason)
{
    std::filesystem::create_directories(dir.file("folder"));
    dir.write("locked.txt", "secret");
    std::filesystem::permissions(dir.file("locked.txt"), std::filesystem::perms::none);
    const bool root = ::geteuid() == 0; // root reads a file of mode 000
    std::vector<std::string> paths = { dir.file("missing.txt"), dir.file("folder") };
    if (!root)
        paths.push_back(dir.file("locked.txt"));
    std::vector<std::string> log, shown;
    DialogAnswerer answerer(log);
    answerer.answer("Mail Article", [&shown](QWidget* window) {
        shown.push_back(qobject_cast<QMessageBox*>(window)->text().toStdString());
        DialogAnswerer::pressMessageBoxButton("OK")(window);
    });
    for (const std::string& path : paths)
        EXPECT_FALSE(dialog.attachFile(path)) << path;
    ASSERT_EQ(shown.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(shown[i].rfind("Unable to attach " + paths[i] + ": ", 0), 0u) << shown[i];
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(dialog.attachments.paths().empty());
}

// Mail with files may take long: its busy dialog has Cancel; one without
// keeps the dialog it always had.
TEST_F(MailAttachments, SendingFilesOffersCancel)
{
    settings().maildir = dir.path();
    settings().smtpHost.clear(); // nowhere to send: the send fails at once
    std::vector<std::pair<std::string, bool>> busy;
    setBusyHooks(
        [&busy](const std::string& caption, bool abortable) {
            busy.push_back({ caption, abortable });
        },
        [] {});
    std::vector<std::string> log;
    DialogAnswerer answerer(log);
    answerer.answer("mail Article", DialogAnswerer::pressMessageBoxButton("OK"));
    dialog.SetField(MailControl::To, "a@test.lan", false);
    dialog.sendClicked();
    dir.write("a.txt", "12345");
    ASSERT_TRUE(dialog.attachFile(dir.file("a.txt")));
    dialog.sendClicked();
    setBusyHooks({}, {});
    EXPECT_EQ(busy,
        (std::vector<std::pair<std::string, bool>> { { "Mailing article", false }, { "Mailing article", true } }));
    EXPECT_FALSE(dialog.done);
}

// An SMTP server on 127.0.0.1 that takes any mail: 250 to every command, 354
// to DATA, and the message's lines counted until "." or the client closes.
class SinkServer {
public:
    SinkServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 1), 0);
        socklen_t size = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~SinkServer()
    {
        m_thread.join();
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }
    std::atomic<long> dataLines { 0 };
    std::atomic<bool> finalDot { false };

private:
    void serve()
    {
        pollfd waiting { m_listener, POLLIN, 0 };
        if (::poll(&waiting, 1, 10000) <= 0)
            return;
        const int fd = ::accept(m_listener, nullptr, nullptr);
        say(fd, "220 sink ready");
        std::string pending;
        bool inData = false;
        char buffer[65536];
        for (;;) {
            // Ends when the client closes or is silent for ten seconds.
            pollfd readable { fd, POLLIN, 0 };
            if (::poll(&readable, 1, 10000) <= 0)
                break;
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            pending.append(buffer, size_t(got));
            size_t end;
            while ((end = pending.find("\r\n")) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                if (inData && line == ".") {
                    inData = false;
                    finalDot = true;
                    say(fd, "250 queued");
                } else if (inData) {
                    ++dataLines;
                } else if (line == "DATA") {
                    inData = true;
                    say(fd, "354 go ahead");
                } else {
                    say(fd, line == "QUIT" ? "221 bye" : "250 ok");
                }
            }
        }
        ::close(fd);
    }
    static void say(int fd, const std::string& line)
    {
        const std::string text = line + "\r\n";
        (void)::write(fd, text.data(), text.size());
    }

    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

// A 20 MB file goes out line by line with the window's events handled
// between lines and the count of lines on the status line; Cancel, pressed
// while it goes, stops it before its final "." and the dialog stays open
// with the file attached, saying nothing more.
TEST_F(MailAttachments, TwentyMegabytesShowProgressKeepTheWindowLiveAndCancel)
{
    constexpr size_t FileSize = 20 * 1024 * 1024;
    dir.write("big.bin", std::string(FileSize, '\x5a'));
    ASSERT_TRUE(dialog.attachFile(dir.file("big.bin")));
    SinkServer server;
    Settings& s = settings();
    s.maildir = dir.path();
    s.user = "user0";
    s.site = "site0";
    s.smtpHost = "127.0.0.1:" + std::to_string(server.port());
    s.net.ownAddress = htonl(INADDR_LOOPBACK);
    std::vector<std::string> statuses;
    setStatusHook([&statuses](const std::string& text) { statuses.push_back(text); });
    setPumpHook([] { QCoreApplication::processEvents(); });
    setAbortHook([] { return AbortRequested; });
    std::vector<std::string> log;
    DialogAnswerer answerer(log);
    // The window's own timer: it fires only while the send lets events run.
    // Each tick moves the clock half a second on, so the status line counts
    // the lines sent; Cancel comes once it has.
    ManualClock clock;
    constexpr int64_t HalfSecondTicks = 10;
    int ticksWhileSending = 0;
    long linesAtCancel = 0;
    auto counted = [&statuses] {
        return std::any_of(statuses.begin(), statuses.end(), [](const std::string& text) {
            return text.rfind("Mailing ", 0) == 0 && text.find(" lines - sent ") != std::string::npos;
        });
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        clock.advance(HalfSecondTicks);
        if (server.dataLines > 0)
            ++ticksWhileSending;
        if (counted() && linesAtCancel == 0) {
            linesAtCancel = server.dataLines;
            AbortRequested = true; // the busy dialog's Cancel
        }
    });
    tick.start(5);
    dialog.SetField(MailControl::To, "user1@test.lan", false);
    dialog.sendClicked();
    tick.stop();
    setPumpHook({});
    setAbortHook({});
    setStatusHook({});

    EXPECT_GE(ticksWhileSending, 2) << "the window's events waited for the send";
    EXPECT_GT(linesAtCancel, 0) << "Cancel came while the message went out";
    EXPECT_FALSE(server.finalDot) << "a cancelled mail is not ended";
    EXPECT_FALSE(dialog.done);
    EXPECT_EQ(dialog.attachments.paths().size(), 1u);
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Mail cancelled - nothing was sent"), statuses.end());
    EXPECT_TRUE(counted()) << "the status line counts the lines sent";
}

} // namespace
