// The subscribe dialog over a large server's group list: 300,000 known
// groups in 1,000 hierarchies, the dialog created and shown offscreen (its
// set-up fills the hierarchy list from allGroups), then one hierarchy chosen
// (its groups fill the unsubscribed list). Medians of five runs; a run
// counts only when the lists hold what they must: every hierarchy, and every
// group of the one chosen and no other.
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
constexpr int HierarchyCount = 1000;
constexpr int Runs = 5;

std::string groupName(int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "h%03d.sub%02d.group%06d", i % HierarchyCount, (i / HierarchyCount) % 100, i);
    return name;
}

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes a copy, so sorting leaves the caller's samples in run order. It needs at least one value;
// with five, index 2 is the middle one.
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
        auto entry = std::make_unique<GroupEntry>(groupName(i));
        if (!groups.insert(entry)) {
            std::printf("the group list refused a group\n");
            return 1;
        }
    }

    // The groups of the hierarchy chosen, as the dialog lists them (sorted).
    const int chosenHierarchy = HierarchyCount / 2;
    std::vector<std::string> expectedGroups;
    for (int i = chosenHierarchy; i < GroupCount; i += HierarchyCount)
        expectedGroups.push_back(groupName(i));
    std::sort(expectedGroups.begin(), expectedGroups.end());

    std::vector<double> setUp, chosen;
    std::string failure;
    for (int run = 0; run < Runs && failure.empty(); ++run) {
        double start = seconds();
        auto* dialog = new SubscribeDialog(frame, "Subscribe_dlg", *news, false);
        dialog->show();
        QCoreApplication::processEvents();
        const double setUpTaken = seconds() - start;
        ListBox* hierarchy = dialog->listBox(SubscribeControl::Hierarchy);
        start = seconds();
        hierarchy->setCurrentRow(chosenHierarchy); // notifies: the group lists are filled
        QCoreApplication::processEvents();
        const double chosenTaken = seconds() - start;

        char name[16];
        std::snprintf(name, sizeof name, "h%03d", chosenHierarchy);
        ListBox* unsubscribed = dialog->listBox(SubscribeControl::Unsubscribed);
        std::vector<std::string> listed;
        for (int i = 0; i < unsubscribed->stringCount(); ++i)
            listed.push_back(unsubscribed->stringAt(i));
        std::sort(listed.begin(), listed.end());
        if (hierarchy->stringCount() != HierarchyCount)
            failure = "the hierarchy list holds " + std::to_string(hierarchy->stringCount()) + " names";
        else if (hierarchy->stringAt(chosenHierarchy) != name)
            failure = "the hierarchy chosen is " + hierarchy->stringAt(chosenHierarchy) + ", not " + name;
        else if (listed != expectedGroups)
            failure = "the unsubscribed list does not hold exactly the groups of " + std::string(name);
        delete dialog;
        setUp.push_back(setUpTaken);
        chosen.push_back(chosenTaken);
    }
    delete frame;
    if (!failure.empty()) {
        std::printf("subscribe dialog: %s\n", failure.c_str());
        return 1;
    }
    std::printf("subscribe dialog over %d groups, medians of %zu runs:\n", GroupCount, setUp.size());
    std::printf("  set-up with the hierarchy list (%d names) %8.1f ms\n", HierarchyCount, 1000 * median(setUp));
    std::printf(
        "  one hierarchy chosen (%zu groups listed)     %8.1f ms\n", expectedGroups.size(), 1000 * median(chosen));
    return 0;
}
