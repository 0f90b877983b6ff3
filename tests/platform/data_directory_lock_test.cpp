/*
 * Checks that a data directory has one holder at a time: the constructor already tries for the
 * lock, retry tries again, and destroying the holder hands it over.
 */
#include "platform/files/data_directory_lock.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

using State = DataDirectoryLock::State;

TEST(DataDirectoryLock, OneHolderAtATimeAndFreeAgainWhenItEnds)
{
    TempDir dir;
    auto first = std::make_unique<DataDirectoryLock>(dir.path());
    ASSERT_EQ(first->state(), State::Held);
    struct stat info { };
    ASSERT_EQ(::stat(dir.file(DataDirectoryLock::FileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    DataDirectoryLock second(dir.path());
    EXPECT_EQ(second.state(), State::HeldElsewhere);
    EXPECT_EQ(second.retry(), State::HeldElsewhere);

    // Destroying the holder frees the lock, but second learns of it only by asking again.
    first.reset();
    EXPECT_EQ(second.retry(), State::Held);
    // The file stays for the next start.
    EXPECT_TRUE(std::filesystem::exists(dir.file(DataDirectoryLock::FileName)));
}

TEST(DataDirectoryLock, NoLockThroughALinkOrInAMissingDirectory)
{
    TempDir dir;
    std::filesystem::create_symlink(dir.file("elsewhere"), dir.file(DataDirectoryLock::FileName));
    DataDirectoryLock linked(dir.path());
    EXPECT_EQ(linked.state(), State::Unavailable);
    // The link dangles, so an open that followed it and created the file would have left
    // "elsewhere" behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));

    DataDirectoryLock missing(dir.file("missing/"));
    EXPECT_EQ(missing.state(), State::Unavailable);
}

} // namespace
