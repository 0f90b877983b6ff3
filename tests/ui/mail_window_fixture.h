#pragma once
// A frame with the mail window over a mail directory of the test's own, and
// the helpers the mail window tests share: folder files written by hand,
// message boxes answered and their texts written down.
#include <QCoreApplication>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/mdi_frame.h"
#include "gui_app.h"
#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/temp_dir.h"
#include "ui/mail_window.h"
#include "ui/reader_list_box.h"

// The date of the folder messages below: minute `minute` of one hour. The
// items list orders messages by date, so tests give each its own.
inline std::string folderDate(int minute)
{
    return "Mon, 1 Jan 1996 10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00 GMT";
}

// One message as a folder file stores it, separator first.
inline std::string folderMessage(const std::string& sender, const std::string& subject, const std::string& body,
    bool deleted = false, int minute = 0)
{
    std::string separator = "From " + sender + " " + folderDate(minute);
    if (deleted)
        separator = "From " + std::string(separator.size() - 5, '*');
    return separator + "\r\nFrom: " + sender + "\r\nSubject: " + subject + "\r\nDate: " + folderDate(minute)
        + "\r\n\r\n" + body + "\r\n";
}

// The items list's line of such a message.
inline std::string folderItemLine(const std::string& sender, const std::string& subject, int minute = 0)
{
    return sender + "\t" + subject + "\t" + folderDate(minute);
}

class MailWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        resetSettings(settings());
        settings().maildir = dir.path();
        resetFetchMailState();
        setErrorHook([this](const std::string& text) { errors.push_back(text); });
        setStatusHook([this](const std::string& text) { statuses.push_back(text); });
        setBusyHooks(
            [this](const std::string& caption, bool) {
                busy.push_back(caption);
                if (frame)
                    frame->enableWindow(false);
            },
            [this] {
                if (frame)
                    frame->enableWindow(true);
            });
    }
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        setErrorHook({});
        setStatusHook({});
        setBusyHooks({}, {});
        setSocketLayerReady(false);
        resetResolverState();
        resetSettings(settings());
    }
    // The window is set up (folders listed) when it is first shown, so the
    // folder files are written before this.
    void openWindow()
    {
        frame = new MdiFrame("Corvane News Reader", "News_menu");
        frame->resize(800, 600);
        mail = new MailWindow(*frame);
        frame->addChild(mail, true);
        frame->show();
        QCoreApplication::processEvents();
    }
    // Selects the folder listed under `title` and scans it, as a
    // double-click does.
    void openFolder(const std::string& title)
    {
        mail->SetViewMode(false);
        const int row = mail->GroupsPane->indexOfString(title);
        ASSERT_GE(row, 0) << title;
        mail->GroupsPane->SetSelIndex(row);
        mail->GroupChanged();
        mail->OpenGroup();
    }
    // Message boxes of `caption` are answered with `button`; their texts go
    // to `boxes` as caption + ": " + text.
    void answerBox(DialogAnswerer& answerer, const std::string& caption, const QString& button)
    {
        answerer.answer(caption, [this, caption, button](QWidget* window) {
            if (auto* box = qobject_cast<QMessageBox*>(window))
                boxes.push_back(caption + ": " + box->text().toStdString());
            DialogAnswerer::pressMessageBoxButton(button)(window);
        });
    }
    std::vector<std::string> itemLines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < mail->ItemsPane->count(); ++i)
            lines.push_back(mail->ItemsPane->stringAt(i));
        return lines;
    }
    // The lines a fresh store lists for the folder file `name`.
    std::vector<std::string> linesOfFile(const std::string& name) const
    {
        MailStore store;
        store.init(dir.path());
        store.loadFolders();
        std::vector<std::string> lines;
        for (int i = 0; i < store.folders().count(); ++i) {
            if (store.folders().at(i)->fileName != name)
                continue;
            store.selectFolder(i);
            store.scanFolder();
            for (int item = 0; item < store.items().count(); ++item)
                lines.push_back(store.itemLine(item, MailWindow::ItemLineLimit));
        }
        return lines;
    }

    TempDir dir;
    MdiFrame* frame = nullptr;
    MailWindow* mail = nullptr; // owned by the frame's client area
    std::vector<std::string> errors, statuses, busy, log, boxes;
};
