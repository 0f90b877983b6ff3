// Which setting each edit control of the Setup dialog shows and takes back,
// and how much of a typed text it keeps.
#include <map>
#include <string>

#include "app/frame_fixture.h"
#include "framework/button.h"
#include "framework/dialog.h"
#include "framework/edit.h"

namespace {

struct SetupControl {
    int control;
    std::string Settings::*field;
    size_t kept; // characters of a 300-character text that the setting keeps
};

const SetupControl SetupControls[] = {
    { .control = 101, .field = &Settings::nntpHost, .kept = 79 },
    { .control = 102, .field = &Settings::smtpHost, .kept = 79 },
    { .control = 103, .field = &Settings::user, .kept = 80 },
    { .control = 104, .field = &Settings::site, .kept = 80 },
    { .control = 105, .field = &Settings::fullname, .kept = 80 },
    { .control = 106, .field = &Settings::organization, .kept = 80 },
    { .control = 107, .field = &Settings::signame, .kept = 255 },
    { .control = 108, .field = &Settings::popHost, .kept = 79 },
    { .control = 109, .field = &Settings::popUsername, .kept = 80 },
    { .control = 110, .field = &Settings::popPassword, .kept = 80 },
    { .control = 112, .field = &Settings::nntpUsername, .kept = 80 },
    { .control = 113, .field = &Settings::nntpPassword, .kept = 80 },
};

TEST_F(FrameFixture, SetupControlsShowAndTakeBackTheirOwnSettings)
{
    Settings& s = settings();
    for (const SetupControl& c : SetupControls)
        s.*c.field = "value " + std::to_string(c.control);
    startUp();

    std::map<int, std::string> shown;
    answerer.answer("Corvane Setup", [&](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        for (const SetupControl& c : SetupControls) {
            shown[c.control] = dialog->edit(c.control)->text();
            // Each control gets a text of its own, longer than any setting holds.
            dialog->edit(c.control)->setText(std::to_string(c.control) + std::string(297, 'a'));
        }
        DialogAnswerer::clickButton(IDOK)(window);
    });
    frame->command(101);
    for (const SetupControl& c : SetupControls) {
        EXPECT_EQ(shown[c.control], "value " + std::to_string(c.control)) << c.control;
        EXPECT_EQ(s.*c.field, (std::to_string(c.control) + std::string(297, 'a')).substr(0, c.kept)) << c.control;
    }
}

} // namespace
