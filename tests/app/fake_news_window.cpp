/*
 * Turns each logged call of the frame into one line of the test's log, so that a test can compare
 * a whole sequence of events with a list. OpenNews, CloseNews, openLink and reopenDraft add
 * frameState(), which tells whether the frame was usable and which busy dialog was up at that
 * instant.
 */
#include "app/fake_news_window.h"

#include "ui/kept_drafts.h"

#include <QApplication>
#include <QWidget>

#include "framework/mdi_frame.h"
#include "resources/command_ids.h"
#include "settings/start_link.h"

FakeNewsWindow::FakeNewsWindow(ReaderFrame& frame, std::vector<std::string>& log)
    : MdiChild(frame.mdiFrame(), "News")
    , m_log(log)
{
    onCommand(Command::Subscribe, [this] { m_log.push_back("Subscribe"); });
}

std::string FakeNewsWindow::frameState() const
{
    std::string state = frame().isWindowEnabled() ? "enabled" : "disabled";
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Matched by class name; the title follows, as in "disabled,busy:Connecting".
        if (top->isVisible() && top->inherits("BusyDialog"))
            state += ",busy:" + top->windowTitle().toStdString();
    }
    return state;
}

bool FakeNewsWindow::OpenNews()
{
    m_log.push_back("OpenNews(" + frameState() + ")");
    return connects;
}

void FakeNewsWindow::CloseNews()
{
    m_log.push_back("CloseNews(" + frameState() + ")");
}

void FakeNewsWindow::saveReadState(const std::string& path)
{
    m_log.push_back("saveReadState(" + path + ")");
    // readStateModified() answers no from here until a test sets the flag again.
    modified = false;
}

void FakeNewsWindow::focusGroupList()
{
    m_log.push_back("focusGroupList");
}

void FakeNewsWindow::reopenDraft(const KeptDraft& draft)
{
    m_log.push_back("reopenDraft(" + draft.caption + ":" + draft.field("Subject") + "," + frameState() + ")");
}

void FakeNewsWindow::openLink(const StartLink& link)
{
    // Indexed by the kind's integer value, so the order must match the enumerators.
    const char* kinds[] = { "group", "article", "mail", "refused" };
    m_log.push_back(std::string("openLink(") + kinds[int(link.kind)] + ":" + link.group + link.messageId + link.to + ","
        + frameState() + ")");
}
