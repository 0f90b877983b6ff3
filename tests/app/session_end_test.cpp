// SIGTERM ends the program the way Exit does: the frame disconnects, the
// read state and the settings are saved, the frame closes.
#include <csignal>

#include "app/frame_fixture.h"
#include "app/session_end.h"

namespace {

class SessionEndTest : public FrameFixture {
protected:
    void TearDown() override
    {
        // The installed callback uses this fixture's frame, so it is removed before the base class
        // takes the frame down.
        uninstallSessionEnd();
        FrameFixture::TearDown();
    }
};

TEST_F(SessionEndTest, SigtermRunsTheExitSequenceAndSaves)
{
    startUp();
    installSessionEnd([this] { frame->close(); });
    news->modified = true;
    log.clear();
    // raise returns once the signal handler has run, but the frame is closed later, from the event
    // loop, so its state is waited for and not checked at once.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(runUntil([this] { return frame->closed(); }));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(log,
        (std::vector<std::string> { "dialog:Disconnecting", "CloseNews(disabled,busy:Disconnecting)",
            "saveReadState(" + dir.file("NEWS.INI") + ")" }));
    EXPECT_FALSE(dir.read("NEWS.PRM").empty());
}

TEST_F(SessionEndTest, SecondSigtermAfterTheExitSavesNothingMore)
{
    startUp();
    installSessionEnd([this] { frame->close(); });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(runUntil([this] { return frame->closed(); }));
    // With the file gone and the read state modified again, a second save would show both on disk
    // and in the log.
    ASSERT_EQ(std::remove(dir.file("NEWS.PRM").c_str()), 0);
    news->modified = true;
    log.clear();
    int calls = 0;
    // A second exit has no visible effect to wait for, so this callback counts its calls. Without
    // the count the checks could run before the signal was handled at all.
    installSessionEnd([this, &calls] {
        ++calls;
        frame->canClose();
    });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(runUntil([&calls] { return calls == 1; }));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(dir.read("NEWS.PRM").empty());
}

} // namespace
