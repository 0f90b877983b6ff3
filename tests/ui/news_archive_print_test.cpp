// The news window's Print and Archive commands against the stack's INN:
// articles archived into "News: misc.test" and checked, message by message,
// against the server by Python's mailbox.mbox; the folder questions and their
// answers; the failures; an article printed to PDF under its heading; the
// graying of both commands by the selection.
#include <QListWidget>
#include <QMessageBox>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "framework/mdi_frame.h"
#include "framework/printer.h"
#include "gui_app.h"
#include "mail/mail_store.h"
#include "net/connection.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "pdf_text.h"
#include "resources/command_ids.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/news_window_fixture.h"
#include "support/run_command.h"
#include "support/stack.h"
#include "support/temp_dir.h"
#include "text/textutil.h"
#include "ui/archive_folders.h"
#include "ui/news_window.h"
#include "ui/reader_list_box.h"

namespace {

const std::string LongId = "<archive.long@print.test.lan>";
const std::string LongSubject = "Archive test: a body line of 200 characters";
const std::string GroupFolder = "News: misc.test";

std::string longLine()
{
    std::string line;
    for (int i = 0; line.size() < 200; ++i)
        line += "word" + std::to_string(i) + " ";
    line.resize(200);
    return line;
}

// The mail window as the Archive command sees it: a store over a directory
// of the test's, the titles it was told of and a chooser that picks what the
// test says.
class TestFolders : public ArchiveFolders {
public:
    explicit TestFolders(const std::string& directory)
    {
        store.init(directory);
        store.loadFolders();
    }
    MailStore& archiveStore() override { return store; }
    void folderCreated(const std::string& title) override { created.push_back(title); }
    MailFolder* chooseFolder(QWidget*) override
    {
        ++chooserRuns;
        const int found = chosenTitle.empty() ? -1 : store.findFolder(chosenTitle);
        return found >= 0 ? store.folders().at(found).get() : nullptr;
    }
    void folderGrew(const MailFolder& folder) override { grown.push_back(folder.title); }

    MailStore store;
    std::vector<std::string> created, grown;
    std::string chosenTitle;
    int chooserRuns = 0;
};

// The message IDs of a folder, read back with the store, in file order.
std::vector<std::string> storedIds(const std::string& directory, const std::string& title)
{
    MailStore store;
    store.init(directory);
    store.loadFolders();
    std::vector<std::string> ids;
    const int folder = store.findFolder(title);
    if (folder < 0)
        return ids;
    store.selectFolder(folder);
    if (!store.scanFolder())
        return { "scan failed" };
    std::vector<std::pair<int32_t, int>> byOffset;
    for (int i = 0; i < store.items().count(); ++i)
        byOffset.emplace_back(store.items().at(i)->offset, i);
    std::sort(byOffset.begin(), byOffset.end());
    for (auto [offset, index] : byOffset) {
        store.selectItem(index);
        if (!store.loadItem(true))
            return { "load failed" };
        ids.push_back(store.text().headers.messageId);
    }
    return ids;
}

class NewsArchivePrintTest : public ::testing::Test, protected NewsWindowFixture {
protected:
    static void SetUpTestSuite()
    {
        if (!stackRequired())
            return;
        // The one article with a line wider than any viewer line, posted once
        // per seeded server.
        const std::string out = runCommand(std::string("python3 ") + ARCHIVE_CHECK_SCRIPT + " post "
            + stackValue("CORVANE_NNTP_HOST") + " '" + LongId + "' '" + LongSubject + "' '" + longLine() + "' 2>&1");
        ASSERT_EQ(out, "");
    }
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        guiApp();
        resetSettings(settings());
        settings().maildir = dir.path();
        settings().nntpHost = stackValue("CORVANE_NNTP_HOST");
        settings().timeout = 30 * 18;
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        setErrorHook([this](const std::string& text) { errors.push_back(text); });
        disableFrameWhileBusy(busy);
        showNewsWindow();
        news->setArchiveFolders([this] { return folders.get(); });
        news->OpenNews();
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    void TearDown() override
    {
        closeNewsWindow();
        setProgramPrinter(nullptr);
        setErrorHook({});
        setBusyHooks({}, {});
        resetSettings(settings());
    }
    // The list index of the article with this number, or by this subject.
    int indexOfNumber(int32_t number)
    {
        for (int i = 0; i < news->session().articles().count(); ++i)
            if (news->session().articleNumber(i) == number)
                return i;
        return -1;
    }
    int indexOfSubject(const std::string& subject)
    {
        for (int i = 0; i < news->session().articles().count(); ++i)
            if (news->session().articles().at(i).subject == subject)
                return i;
        return -1;
    }
    // Three articles: the cross-post, the one with dots and "From " lines and
    // the one with the long line, in list order.
    // The list does not hold message IDs: they are known from the seed.
    std::vector<int> threeArticles()
    {
        knownIds.clear();
        knownIds[indexOfNumber(std::stoi(stackValue("CORVANE_SEED_CROSSPOST_MISC_NUMBER")))]
            = stackValue("CORVANE_SEED_CROSSPOST_ID");
        knownIds[indexOfNumber(std::stoi(stackValue("CORVANE_SEED_DOTS_NUMBER")))] = stackValue("CORVANE_SEED_DOTS_ID");
        knownIds[indexOfSubject(LongSubject)] = LongId;
        std::vector<int> indexes;
        for (const auto& [index, id] : knownIds)
            indexes.push_back(index);
        return indexes;
    }
    void selectOnly(const std::vector<int>& indexes)
    {
        news->ItemsPane->clearSelection();
        for (int index : indexes)
            news->ItemsPane->item(index)->setSelected(true);
    }
    std::vector<std::string> idsOf(const std::vector<int>& indexes)
    {
        std::vector<std::string> ids;
        for (int index : indexes)
            ids.push_back(knownIds.at(index));
        return ids;
    }
    std::string folderFile(const TestFolders& in, const std::string& title)
    {
        const int found = in.store.findFolder(title);
        return found < 0 ? std::string() : in.store.folderPath(*in.store.folders().at(found));
    }
    // Python's verdict on every message of the folder file.
    std::string checkedByPython(const std::string& path)
    {
        return runCommand(std::string("python3 ") + ARCHIVE_CHECK_SCRIPT + " compare " + stackValue("CORVANE_NNTP_HOST")
            + " '" + path + "' 2>&1");
    }

    TempDir dir;
    std::unique_ptr<TestFolders> folders = std::make_unique<TestFolders>(dir.path());
    std::vector<std::string> errors, busy, log;
    std::map<int, std::string> knownIds;
};

TEST_F(NewsArchivePrintTest, ArchivesSelectedArticlesWholeIntoTheGroupsNewFolder)
{
    // The view shows short headers, wrapped: the archive ignores both.
    settings().fullHeaders = false;
    settings().wordWrap = true;
    openGroup("misc.test");
    const std::vector<int> chosen = threeArticles();
    ASSERT_EQ(chosen.size(), 3u);
    ASSERT_GE(chosen.front(), 0);
    const int listed = news->ItemsPane->count();
    selectOnly(chosen);

    DialogAnswerer answerer(log);
    QString question;
    answerer.answer("Archive article(s)", [&question](QWidget* window) {
        question = qobject_cast<QMessageBox*>(window)->text();
        DialogAnswerer::pressMessageBoxButton("Yes")(window);
    });
    ASSERT_TRUE(frame->isMenuItemEnabled(Command::MoveArticle));
    frame->userCommand(Command::MoveArticle);
    EXPECT_EQ(log, std::vector<std::string> { "dialog:Archive article(s)" });
    EXPECT_EQ(question.toStdString(), "The folder \"News: misc.test\" does not exist. Create it?");
    EXPECT_EQ(folders->created, std::vector<std::string> { GroupFolder });
    EXPECT_EQ(std::count(busy.begin(), busy.end(), "Archiving selected articles"), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();

    EXPECT_EQ(storedIds(dir.path(), GroupFolder), idsOf(chosen));
    const std::string verdict = checkedByPython(folderFile(*folders, GroupFolder));
    std::string expected;
    for (const std::string& id : idsOf(chosen))
        expected += id + " whole";
    std::string got;
    for (size_t at = 0, end; at < verdict.size(); at = end + 1) {
        end = verdict.find('\n', at);
        if (end == std::string::npos)
            end = verdict.size();
        // The widest line closes each row; it is checked below.
        const std::string row = verdict.substr(at, end - at);
        got += row.substr(0, row.rfind(' '));
    }
    EXPECT_EQ(got, expected) << verdict;
    EXPECT_NE(verdict.find(LongId + " whole 200"), std::string::npos) << verdict;

    // Nothing was marked read or taken off the list.
    EXPECT_EQ(news->ItemsPane->count(), listed);
    for (int index : chosen)
        EXPECT_FALSE(news->session().isArticleRead(index)) << index;

    // The folder exists now: the next article goes in without a question.
    log.clear();
    selectOnly({ chosen[1] });
    frame->userCommand(Command::MoveArticle);
    EXPECT_EQ(log, std::vector<std::string> {});
    std::vector<std::string> four = idsOf(chosen);
    four.push_back(four[1]);
    EXPECT_EQ(storedIds(dir.path(), GroupFolder), four);
}

TEST_F(NewsArchivePrintTest, AnswersToTheCreateQuestion)
{
    openGroup("misc.test");
    const std::vector<int> chosen = threeArticles();
    ASSERT_GE(chosen.front(), 0);
    struct Row {
        const char* name;
        const char* button;
        std::string chooserGives;
        int chooserRuns;
        std::vector<std::string> inSaved;
    };
    for (const Row& row : { Row { "No, a folder chosen", "No", "Saved", 1, idsOf({ chosen[0], chosen[2] }) },
             Row { "No, none chosen", "No", "", 1, {} }, Row { "Cancel", "Cancel", "Saved", 0, {} } }) {
        SCOPED_TRACE(row.name);
        TempDir here;
        folders = std::make_unique<TestFolders>(here.path());
        ASSERT_TRUE(folders->store.createFolder("Saved"));
        folders->chosenTitle = row.chooserGives;
        selectOnly({ chosen[0], chosen[2] });
        log.clear();
        DialogAnswerer answerer(log);
        answerer.answer("Archive article(s)", DialogAnswerer::pressMessageBoxButton(row.button));
        news->command(Command::MoveArticle);
        EXPECT_EQ(log, std::vector<std::string> { "dialog:Archive article(s)" });
        EXPECT_EQ(folders->chooserRuns, row.chooserRuns);
        EXPECT_EQ(folders->created, std::vector<std::string> {});
        EXPECT_EQ(storedIds(here.path(), "Saved"), row.inSaved);
        EXPECT_EQ(storedIds(here.path(), GroupFolder), std::vector<std::string> {});
    }
}

TEST_F(NewsArchivePrintTest, InArticleModeOnlyTheArticleBeingReadIsArchived)
{
    openGroup("misc.test");
    const std::vector<int> chosen = threeArticles();
    ASSERT_GE(chosen.front(), 0);
    news->ItemsPane->SetSelIndex(chosen[1]);
    news->OpenItem();
    ASSERT_TRUE(news->Viewing);
    // The other two selected as well, behind the article pane.
    news->ItemsPane->item(chosen[0])->setSelected(true);
    news->ItemsPane->item(chosen[2])->setSelected(true);
    ASSERT_TRUE(folders->store.createFolder(GroupFolder));

    frame->userCommand(Command::MoveArticle);
    EXPECT_EQ(storedIds(dir.path(), GroupFolder), idsOf({ chosen[1] }));
    // The article is shown again as the view has it, still in article mode.
    EXPECT_TRUE(news->Viewing);
    EXPECT_EQ(news->session().currentArticleIndex(), chosen[1]);
    EXPECT_EQ(news->session().articleText().headers.messageId, idsOf({ chosen[1] }).front());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Stops the folder file from growing past `limit` bytes while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit next = m_old;
        next.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &next);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int);
};

off_t fileSize(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

TEST_F(NewsArchivePrintTest, ReportsAFolderItCannotCreateAndStopsAtAnArticleItCannotStore)
{
    openGroup("misc.test");
    const std::vector<int> chosen = threeArticles();
    ASSERT_GE(chosen.front(), 0);

    // A mail directory that does not exist: no folder can be made there.
    folders = std::make_unique<TestFolders>(dir.file("missing/"));
    DialogAnswerer answerer(log);
    answerer.answer("Archive article(s)", DialogAnswerer::pressMessageBoxButton("Yes"));
    answerer.answer("Archive article", DialogAnswerer::pressMessageBoxButton("OK"));
    selectOnly(chosen);
    busy.clear();
    news->command(Command::MoveArticle);
    EXPECT_EQ(log, (std::vector<std::string> { "dialog:Archive article(s)", "dialog:Archive article" }));
    EXPECT_EQ(folders->created, std::vector<std::string> {});
    EXPECT_EQ(busy, std::vector<std::string> {});

    // Room in the folder file for the first article only: the first stays
    // archived, whole; the second fails and the third is not tried.
    TempDir measured;
    folders = std::make_unique<TestFolders>(measured.path());
    ASSERT_TRUE(folders->store.createFolder(GroupFolder));
    const std::string path = folderFile(*folders, GroupFolder);
    const off_t empty = fileSize(path);
    selectOnly({ chosen[0] });
    news->command(Command::MoveArticle);
    const off_t oneArticle = fileSize(path) - empty;
    ASSERT_GT(oneArticle, 0);

    TempDir full;
    folders = std::make_unique<TestFolders>(full.path());
    ASSERT_TRUE(folders->store.createFolder(GroupFolder));
    const std::string fullPath = folderFile(*folders, GroupFolder);
    log.clear();
    answerer.answer("Archive article(s)", DialogAnswerer::pressMessageBoxButton("OK"));
    selectOnly(chosen);
    {
        FileSizeLimit limit(rlim_t(fileSize(fullPath) + oneArticle + 10));
        news->command(Command::MoveArticle);
    }
    EXPECT_EQ(log, std::vector<std::string> { "dialog:Archive article(s)" });
    EXPECT_EQ(storedIds(full.path(), GroupFolder), idsOf({ chosen[0] }));
    EXPECT_EQ(fileSize(fullPath), empty + oneArticle);
    EXPECT_EQ(checkedByPython(fullPath).substr(0, idsOf({ chosen[0] }).front().size() + 6),
        idsOf({ chosen[0] }).front() + " whole");
}

TEST_F(NewsArchivePrintTest, PrintsTheArticleUnderItsHeading)
{
    Printer printer;
    printer.setOutputFile(dir.file("article.pdf"));
    setProgramPrinter(&printer);
    openGroup("misc.test");
    const int dots = indexOfNumber(std::stoi(stackValue("CORVANE_SEED_DOTS_NUMBER")));
    ASSERT_GE(dots, 0);
    news->ItemsPane->SetSelIndex(dots);
    // Nothing loaded yet: the command loads the article first.
    ASSERT_TRUE(news->session().articleText().empty());
    frame->userCommand(Command::Print);

    const ArticleText& text = news->session().articleText();
    ASSERT_FALSE(text.empty());
    std::vector<std::string> expected { "Newsgroup: misc.test Article: " + stackValue("CORVANE_SEED_DOTS_NUMBER") };
    for (int i = 0; i < text.count(); ++i) {
        // pdftotext leaves out empty lines and the blanks at a line's end.
        std::string line = text.line(i);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty())
            expected.push_back(line);
    }
    const std::vector<std::vector<std::string>> pages = pdfPageLines(dir.file("article.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], expected);
    // The heading was printed, not put into the article.
    EXPECT_NE(text.line(0).rfind("Newsgroup: ", 0), 0u);
}

TEST_F(NewsArchivePrintTest, PrintAndArchiveAreGrayedWithoutASelectedArticle)
{
    Printer printer;
    printer.setOutputFile(dir.file("grayed.pdf"));
    setProgramPrinter(&printer);
    const auto enabled = [this] {
        return std::make_pair(frame->isMenuItemEnabled(Command::Print), frame->isMenuItemEnabled(Command::MoveArticle));
    };
    EXPECT_EQ(enabled(), std::make_pair(false, false)) << "no group";
    // Ctrl+V and the button reach the command without the menu: without a
    // group it asks nothing and makes nothing.
    DialogAnswerer answerer(log);
    news->command(Command::KeyCtrlV);
    EXPECT_EQ(log, std::vector<std::string> {});
    EXPECT_EQ(folders->created, std::vector<std::string> {});
    openGroup("alt.test.corvane");
    ASSERT_GT(news->ItemsPane->count(), 0);
    EXPECT_EQ(enabled(), std::make_pair(true, true)) << "the first article selected";
    news->ItemsPane->clearSelection();
    EXPECT_EQ(enabled(), std::make_pair(false, false)) << "selection cleared";
    // A grayed command does nothing when chosen.
    frame->userCommand(Command::Print);
    frame->userCommand(Command::MoveArticle);
    EXPECT_EQ(fileSize(dir.file("grayed.pdf")), -1);
    EXPECT_EQ(folders->created, std::vector<std::string> {});
    news->ItemsPane->SetSelIndex(1);
    news->OpenItem();
    EXPECT_EQ(enabled(), std::make_pair(true, true)) << "article mode";
    // The menu shows what the window answers.
    news->refreshMenu();
    EXPECT_TRUE(frame->menuAction(Command::Print)->isEnabled());
    news->SetViewMode(false);
    news->ItemsPane->clearSelection();
    news->refreshMenu();
    EXPECT_FALSE(frame->menuAction(Command::Print)->isEnabled());
    EXPECT_FALSE(frame->menuAction(Command::MoveArticle)->isEnabled());
}

} // namespace
