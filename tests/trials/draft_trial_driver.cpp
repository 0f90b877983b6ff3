// The mail dialog being typed into, in a process of its own so that the
// drafts trial can kill it with SIGKILL at any moment, and the start after
// it, which offers the kept text back.
//
//   corvane_draft_trial_driver DIR PERIOD_MS type
//     Opens the mail dialog with DIR as the mail directory and the drafts
//     kept every PERIOD_MS, prints "ready" and types draftTrialText() one
//     character every 2 ms from the event loop, as a user's keys come. Every
//     character is appended to DIR/marks.log as "count microseconds" with one
//     write each, so the log survives the kill. Exit 0 once all is typed.
//   corvane_draft_trial_driver DIR PERIOD_MS offer
//     The start after the kill: answers Yes to the offer and prints the
//     reopened dialog's To and Subject fields and body lines as "To: ...",
//     "Subject: ..." and "body: ..." lines. Exit 0.
// Exit status 3 when the preparation failed.
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "draft_trial_text.h"
#include "message/article_text.h"
#include "resources/program_resources.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "ui/kept_drafts.h"
#include "ui/mail_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds KeyInterval { 2 };

int fail(const char* why)
{
    std::fprintf(stderr, "draft driver: %s\n", why);
    return 3;
}

int type(const std::string& dir)
{
    const int log = ::open((dir + "marks.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0)
        return fail("cannot create marks.log");
    ArticleText article;
    MailDialog dialog(nullptr, "Mail_dlg", MailDialog::Mail, article);
    dialog.create();
    dialog.SetField(MailControl::To, DraftTrialTo, false);
    dialog.SetField(MailControl::Subject, DraftTrialSubject, false);
    const QString text = QString::fromStdString(draftTrialText());
    const Clock::time_point ready = Clock::now();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    int typed = 0;
    QTimer keys;
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (typed >= text.size()) {
            QApplication::exit(0);
            return;
        }
        dialog.bodyEditor()->insertPlainText(text.mid(typed, 1));
        ++typed;
        const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - ready).count();
        const std::string line = std::to_string(typed) + " " + std::to_string(micro) + "\n";
        (void)::write(log, line.data(), line.size());
    });
    keys.start(KeyInterval);
    const int result = QApplication::exec();
    ::close(log);
    return result;
}

int offer()
{
    std::fputs("ready\n", stdout);
    std::vector<std::string> log;
    DialogAnswerer answerer(log);
    answerer.answer("Corvane", DialogAnswerer::pressMessageBoxButton("Yes"));
    answerer.answer("Mail Article", [](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        if (!dialog)
            return;
        std::printf("To: %s\nSubject: %s\n", dialog->GetField(MailControl::To).c_str(),
            dialog->GetField(MailControl::Subject).c_str());
        for (const std::string& line : dialog->bodyLines())
            std::printf("body: %s\n", line.c_str());
        dialog->endDialog(IDCANCEL);
    });
    ArticleText article;
    for (const KeptDraft& draft : takeKeptDrafts(nullptr))
        reopenDraft(nullptr, draft, nullptr, article);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: corvane_draft_trial_driver DIR PERIOD_MS type|offer");
    const std::string dir = std::string(argv[1]) + "/";
    const int period = std::atoi(argv[2]);
    const std::string mode = argv[3];
    if (period <= 0)
        return fail("no period");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    installProgramResources();
    Settings& s = settings();
    resetSettings(s);
    s.maildir = dir;
    setDraftKeepInterval(period);
    if (mode == "type")
        return type(dir);
    if (mode == "offer")
        return offer();
    return fail("mode is type or offer");
}
