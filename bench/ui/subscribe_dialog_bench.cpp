// The subscribe dialog over a large server's group list: 300,000 known
// groups in 1,000 hierarchies, the dialog created and shown offscreen (its
// set-up fills the hierarchy list from allGroups), then one hierarchy chosen
// (its groups fill the unsubscribed list). Medians of five runs.
#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/list_box.h"
#include "framework/mdi_frame.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "support/temp_dir.h"
#include "ui/news_window.h"
#include "ui/subscribe_dialog.h"

namespace {

constexpr int GroupCount = 300000;

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempDir dir;
    resetSettings(settings());
    settings().maildir = dir.path();
    settings().newsIniPath = dir.file("NEWS.INI");

    auto* frame = new MdiFrame("Corvane News Reader", "News_menu");
    frame->resize(800, 600);
    auto* news = new NewsWindow(*frame);
    frame->addChild(news, true);
    frame->show();
    QCoreApplication::processEvents();

    GroupList& groups = news->session().allGroups();
    for (int i = 0; i < GroupCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "h%03d.sub%02d.group%06d", i % 1000, (i / 1000) % 100, i);
        auto entry = std::make_unique<GroupEntry>(name);
        if (!groups.insert(entry)) {
            std::printf("the group list refused a group\n");
            return 1;
        }
    }

    std::vector<double> setUp, chosen;
    int hierarchies = 0, listed = 0;
    for (int run = 0; run < 5; ++run) {
        double start = seconds();
        auto* dialog = new SubscribeDialog(frame, "Subscribe_dlg", *news, false);
        dialog->show();
        QCoreApplication::processEvents();
        setUp.push_back(seconds() - start);
        ListBox* hierarchy = dialog->listBox(SubscribeControl::Hierarchy);
        hierarchies = hierarchy->stringCount();
        start = seconds();
        hierarchy->setCurrentRow(hierarchies / 2); // notifies: the group lists are filled
        QCoreApplication::processEvents();
        chosen.push_back(seconds() - start);
        listed = dialog->listBox(SubscribeControl::Unsubscribed)->stringCount();
        delete dialog;
    }
    std::printf("subscribe dialog over %d groups, medians of %zu runs:\n", GroupCount, setUp.size());
    std::printf("  set-up with the hierarchy list (%d names) %8.1f ms\n", hierarchies, 1000 * median(setUp));
    std::printf("  one hierarchy chosen (%d groups listed)     %8.1f ms\n", listed, 1000 * median(chosen));
    delete frame;
    return hierarchies == 1000 && listed == GroupCount / 1000 ? 0 : 1;
}
