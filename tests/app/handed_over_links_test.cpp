/*
 * Follows links from a second start into a running program: the byte message that carries them,
 * the bus and socket names made from the data directory, the take-over of an old socket, and the
 * queue that holds links until the frame can act on them. The queue tests fill it with take() and
 * call openWaiting() themselves, except the last, which leaves that to the application. What was
 * opened is read from the fake window's log.
 */
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/frame_fixture.h"
#include "app/handed_over_links.h"
#include "app/instance_channel.h"
#include "app/program_entry.h"

namespace {

// A zero byte ends each argument and an empty argument ends the message, so a message still
// arriving (nullopt) differs from a complete one without links (an empty list).
TEST(HandOverMessage, ArgumentsUpToTheEmptyOne)
{
    using Arguments = std::vector<std::string>;
    struct Row {
        const char* name;
        QByteArray bytes;
        std::optional<Arguments> arguments;
    };
    // The lengths are given because the bytes contain zeros, at which a plain literal would stop:
    // "news:a" and "mailto:b" with their zeros and the final one make 6 + 1 + 8 + 1 + 1 = 17.
    const Row rows[] = {
        { "nothing yet", QByteArray(), std::nullopt },
        { "no links", QByteArray("\0", 1), Arguments {} },
        { "two links", QByteArray("news:a\0mailto:b\0\0", 17), Arguments { "news:a", "mailto:b" } },
        { "the end not yet come", QByteArray("news:a\0news:b", 13), std::nullopt },
        { "the last argument not ended", QByteArray("news:a\0", 7), std::nullopt },
        { "bytes after the end", QByteArray("news:a\0\0news:b\0\0", 16), Arguments { "news:a" } },
    };
    for (const Row& row : rows)
        EXPECT_EQ(parseHandOverMessage(row.bytes), row.arguments) << row.name;
    // An empty argument would end the message early: it is left out.
    EXPECT_EQ(parseHandOverMessage(handOverMessage({ "news:a", "", "news:b\r\nX" })),
        (Arguments { "news:a", "news:b\r\nX" }));
}

TEST(InstanceChannel, OneNameForEachDataDirectoryHoweverItIsWritten)
{
    TempDir one, two;
    const InstanceChannel channel = instanceChannel(one.path());
    EXPECT_TRUE(channel.busName.startsWith("org.corvane.corvane.Files_")) << channel.busName.toStdString();
    EXPECT_EQ(instanceChannel(one.path() + "./").busName, channel.busName);
    // path() ends with a slash, so parent_path() drops only that and filename() gives the
    // directory's own name. Going up from the other directory reaches it because both lie in the
    // same parent.
    const std::string name = std::filesystem::path(one.path()).parent_path().filename();
    EXPECT_EQ(instanceChannel(two.path() + "../" + name).busName, channel.busName);
    EXPECT_NE(instanceChannel(two.path()).busName, channel.busName);
    ASSERT_FALSE(channel.socketPaths.isEmpty());
    EXPECT_NE(instanceChannel(two.path()).socketPaths.last(), channel.socketPaths.last());
}

// A program killed outright leaves its socket behind; the next one to hold
// the lock listens there all the same.
TEST(HandedOverLinks, ASocketLeftBehindIsTakenOver)
{
    TempDir dir;
    const QByteArray path = QFile::encodeName(instanceChannel(dir.path()).socketPaths.first());
    // bind() creates the socket file and close() does not remove it, which leaves a path that
    // exists with nobody listening.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));

    HandedOverLinks links(dir.path());
    EXPECT_TRUE(links.listeningOnSocket());
}

class HandedOverLinksTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // Links that name a server are compared with this host: NEWS.test.lan matches despite its
        // capitals and missing port, other.test.lan does not.
        settings().nntpHost = "news.test.lan:119";
    }

    std::vector<std::string> opened() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log) {
            if (line.rfind("openLink", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(HandedOverLinksTest, LinksWaitForTheStartUpAndOpenOnTheRunningSession)
{
    HandedOverLinks links(dir.path());
    links.take({ "news:misc.test", "-nntp-host=elsewhere.lan", "elsewhere.lan", "news://NEWS.test.lan/alt.test",
                   "news://other.test.lan:119/comp.lang.c", "mailto:hiro@example.test?subject=Hi" },
        "a test");
    makeFrame();
    // The frame exists but has not connected yet, so the links must stay in the queue.
    links.openWaiting(*frame);
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(links.waiting());

    startUp();
    links.openWaiting(*frame);
    // Settings and host names are not links; the link to another server is
    // explained instead of looked up on this one.
    EXPECT_EQ(opened(),
        (std::vector<std::string> {
            "openLink(group:misc.test,enabled)",
            "openLink(group:alt.test,enabled)",
            "openLink(mail:hiro@example.test,enabled)",
        }));
    // The first message is the About box of the start-up, the second the explanation.
    ASSERT_EQ(answerer.messages().size(), 2u);
    EXPECT_NE(answerer.messages().back().second.find("for the news server other.test.lan:119"), std::string::npos)
        << answerer.messages().back().second;
    EXPECT_FALSE(links.waiting());
}

TEST_F(HandedOverLinksTest, NothingOpensWhileADialogRuns)
{
    HandedOverLinks links(dir.path());
    startUp();
    links.take({ "news:misc.test" }, "a test");
    QDialog dialog(frame.get());
    // The answer runs inside the dialog's own event loop, so openWaiting() is called while a modal
    // dialog is up. It must accept the dialog, or exec() would not return.
    answerer.answer("Post", [&](QWidget*) {
        links.openWaiting(*frame);
        log.push_back(links.waiting() ? "still waiting" : "opened");
        dialog.accept();
    });
    dialog.setWindowTitle("Post");
    dialog.exec();
    EXPECT_TRUE(contains("still waiting"));
    links.openWaiting(*frame);
    EXPECT_EQ(opened(), (std::vector<std::string> { "openLink(group:misc.test,enabled)" }));
}

TEST_F(HandedOverLinksTest, TheApplicationOpensThemWhenIdle)
{
    HandedOverLinks links(dir.path());
    links.take({ "news:misc.test" }, "a test");
    ReaderWindowFactories windows;
    windows.news = [this](ReaderFrame& owner) {
        auto window = std::make_unique<FakeNewsWindow>(owner, log);
        news = window.get();
        window->onPoll = [this] {
            // Closing from a timer lets this poll return before the frame goes away.
            if (!opened().empty())
                QTimer::singleShot(0, mainFrame(), [] { mainFrame()->close(); });
        };
        return window;
    };
    FrameServices services;
    services.startNetwork = [this] { log.push_back("startNetwork"); };
    CorvaneApplication application(windows, services);
    application.setHandedOverLinks(&links);
    QTimer guard;
    guard.setSingleShot(true);
    // If the link never opened, nothing would close the frame; exit code 99 then fails the check
    // of run() instead of leaving the test hanging.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(application.run(), 0);
    EXPECT_EQ(opened(), (std::vector<std::string> { "openLink(group:misc.test,enabled)" }));
}

} // namespace
