// A symbolic link planted in the mail directory at the name of a file the
// program writes there, pointing at a file of the user's elsewhere. The save
// that writes the name never writes through the link: the file it points at
// keeps every byte, and the save either fails (the link stays) or puts a file
// of its own in the link's place.
#include "mail/fetch_mail.h"
#include "mail/fetched_uids.h"
#include "mail/mail_store.h"
#include "message/new_message_id.h"
#include "message/post_log.h"
#include "net/connection.h"
#include "net/protocol_trace.h"
#include "news/news_session.h"
#include "platform/collections/collection.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

const std::string Folder
    = "/title Incoming Mail\r\nFrom ann@site Mon, 1 Jan 1996 10:00:00 GMT\r\nSubject: kept\r\n\r\nbody\r\n";

class PlantedLinks : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        setenv("EXCELAN", excelan.path().c_str(), 1);
        resetFetchMailState();
        settings().maildir = mailDir.path();
        elsewhere.write("target", Own);
    }
    void TearDown() override
    {
        closeTraceFile();
        NetTest::TearDown();
    }

    void plant(const std::string& name) const
    {
        ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), mailDir.file(name).c_str()), 0) << name;
    }
    bool isLink(const std::string& name) const { return std::filesystem::is_symlink(mailDir.file(name)); }
    bool isPlainFile(const std::string& name) const
    {
        return !isLink(name) && std::filesystem::is_regular_file(mailDir.file(name));
    }

    static constexpr const char* Own = "the user's own file\n";
    TempDir excelan;
    TempDir mailDir;
    TempDir elsewhere;
};

class PlantedLinksSave;

struct PlantedLinkCase {
    const char* name;
    // The name the link is planted at, and a file the mail directory held
    // before the save.
    const char* linkName;
    const char* existing;
    std::string existingText;
    // Runs the program's own save; returns whether it reported success.
    std::function<bool(PlantedLinksSave&)> save;
    bool succeeds;
    // After a successful save: a file of the program's own at this name.
    const char* written;
};

void PrintTo(const PlantedLinkCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlantedLinksSave : public PlantedLinks, public ::testing::WithParamInterface<PlantedLinkCase> {
public:
    // Reached from the rows, which are not members.
    bool reportedNoError() const { return errors.empty(); }
    // The store of the mail directory, its first folder selected.
    bool openStore(MailStore& store) const
    {
        store.init(mailDir.path());
        store.loadFolders();
        if (store.folders().count() == 0)
            return false;
        store.selectFolder(0);
        return true;
    }
};

TEST_P(PlantedLinksSave, NeverWritesThroughTheLink)
{
    const PlantedLinkCase& c = GetParam();
    if (*c.existing)
        mailDir.write(c.existing, c.existingText);
    plant(c.linkName);

    EXPECT_EQ(c.save(*this), c.succeeds);
    EXPECT_EQ(elsewhere.read("target"), Own);
    EXPECT_FALSE(std::filesystem::is_symlink(elsewhere.file("target")));
    if (c.succeeds && *c.written) {
        EXPECT_TRUE(isPlainFile(c.written)) << c.written << " is not the program's own file";
    }
    if (!c.succeeds) {
        EXPECT_TRUE(isLink(c.linkName)) << "a failed save took the link away";
    }
}

// Marking a message deleted writes into the folder file in place: a folder
// that became a link to a copy of itself after it was read is left alone.
TEST_F(PlantedLinks, MarkingAMessageDeletedNeverWritesThroughALink)
{
    mailDir.write("MAIL0001.MFL", Folder);
    MailStore store;
    store.init(mailDir.path());
    store.loadFolders();
    ASSERT_EQ(store.folders().count(), 1);
    store.selectFolder(0);
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 1);

    elsewhere.write("target", Folder);
    ASSERT_EQ(::unlink(mailDir.file("MAIL0001.MFL").c_str()), 0);
    plant("MAIL0001.MFL");
    EXPECT_FALSE(store.deleteItem(0));
    EXPECT_EQ(elsewhere.read("target"), Folder);
}

bool saveSettingsFile(PlantedLinksSave&)
{
    Settings s;
    s.nntpHost = "news.test.lan";
    s.popPassword = "secret";
    return bool(saveSettings(s, settings().maildir + "NEWS.PRM"));
}

// The news files' saves report a failure as an error, if at all.
template <typename Save>
bool saveNewsFile(PlantedLinksSave& test, Save save, const char* name)
{
    Connection connection;
    NewsSession session(connection);
    save(session, settings().maildir + name);
    return test.reportedNoError();
}

bool recordUnconfirmedDeletion(PlantedLinksSave&)
{
    FetchedUids unconfirmed;
    return unconfirmed.load(settings().maildir + UnconfirmedDeletesName, "user1@127.0.0.1")
        && unconfirmed.add("fnv1a64:0123456789abcdef");
}

bool appendToFolder(PlantedLinksSave& test)
{
    MailStore store;
    Collection<std::string> lines;
    lines.add("Subject: appended");
    lines.add("");
    lines.add("text");
    return test.openStore(store)
        && store.appendLines(lines, "bob@site", "Tue, 2 Jan 1996 10:00:00 GMT", store.currentFolder());
}

bool compressFolder(PlantedLinksSave& test)
{
    MailStore store;
    return test.openStore(store) && store.compressFolder();
}

bool fetchIntoPopTmp(PlantedLinksSave&)
{
    // pop.tmp cannot be made, so the message is neither retrieved nor
    // deleted: it stays on the server.
    ScriptedServer server("S: +OK POP3 ready\nC: USER user1\nS: +OK\nC: PASS secret\nS: +OK\nC: STAT\nS: +OK 1 120\n"
                          "C: QUIT\nS: +OK\n",
        Feed::Whole, 5);
    settings().popHost = "127.0.0.1:" + std::to_string(server.port());
    settings().popUsername = "user1";
    settings().popPassword = "secret";
    MailStore store;
    store.init(settings().maildir);
    store.loadFolders();
    std::string result;
    FetchMail(result, false, store);
    EXPECT_EQ(server.problems(), "");
    return !result.empty();
}

bool countMessageIds(PlantedLinksSave&)
{
    settings().user = "joe";
    settings().site = "test.lan";
    // The identifier is made all the same; its count is not kept.
    return makeMessageId(1).rfind("<joe.1.", 0) == 0;
}

bool logPostedLines(PlantedLinksSave&)
{
    Connection connection;
    PostLogWriter writer(connection, settings().maildir);
    writer.send("Subject: logged");
    return writer.logging();
}

bool startTrace(PlantedLinksSave&)
{
    return setTraceFile(settings().maildir + "trace.log");
}

PlantedLinkCase row(const char* name, const char* linkName, std::function<bool(PlantedLinksSave&)> save, bool succeeds,
    const char* written = "", const char* existing = "", std::string existingText = {})
{
    return PlantedLinkCase { name, linkName, existing, std::move(existingText), std::move(save), succeeds, written };
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedLinksSave,
    ::testing::Values(row("SettingsTwin", "NEWS.$$$", saveSettingsFile, true, "NEWS.PRM", "NEWS.PRM", "user = joe\r\n"),
        row("SettingsFile", "NEWS.PRM", saveSettingsFile, true, "NEWS.PRM"),
        row(
            "ReadStateTwin", "NEWS.$$$",
            [](PlantedLinksSave& test) {
                return saveNewsFile(
                    test, [](NewsSession& session, const std::string& path) { session.saveReadState(path); },
                    "NEWS.INI");
            },
            true, "NEWS.INI"),
        row(
            "KnownGroupsTwin", "NEWS.$$$",
            [](PlantedLinksSave& test) {
                return saveNewsFile(
                    test, [](NewsSession& session, const std::string& path) { session.saveKnownGroups(path); },
                    "NEWS.GRP");
            },
            true, "NEWS.GRP"),
        row("UnconfirmedDeletionsTwin", "POPDELE.$$$", recordUnconfirmedDeletion, true, UnconfirmedDeletesName),
        row("UnconfirmedDeletionsFile", UnconfirmedDeletesName, recordUnconfirmedDeletion, true,
            UnconfirmedDeletesName),
        row("FolderCompressTwin", "MAIL0001.$$$", compressFolder, true, "MAIL0001.MFL", "MAIL0001.MFL", Folder),
        row("FolderBackup", "MAIL0001.MFB", compressFolder, true, "MAIL0001.MFB", "MAIL0001.MFL", Folder),
        row("FolderAppend", "MAIL0001.MFL", appendToFolder, false),
        row("PopTemporary", PopTemporaryName, fetchIntoPopTmp, false, "", "MAIL0001.MFL", Folder),
        row("MessageIdCount", "NEWS.ID", countMessageIds, true), row("PostLog", "POST.LOG", logPostedLines, false),
        row("Trace", "trace.log", startTrace, false)),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
