/*
 * Runs the file helpers against real files in temporary directories: wildcard search, path
 * splitting, replacement through a twin file, owner-only creation, volume mapping, environment
 * lookup and closing of streams. The volume resolver, the environment strings and the umask
 * outlive a single test, so the tests that set them reset them at their end.
 */
#include "platform/files/directory_search.h"
#include "platform/files/environment.h"
#include "platform/files/file_handle.h"
#include "platform/files/host_path.h"
#include "platform/files/replace_file.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "text/fileutil.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace {

TEST(DirectorySearch, WildcardsMatchWithoutRegardToCase)
{
    TempDir dir;
    dir.write("MAIL01AF.MFL", "x");
    dir.write("mail0002.mfl", "x");
    dir.write("MAIL0003.MFB", "x");
    dir.write("NEWS.PRM", "x");

    std::set<std::string> found;
    SearchEntry entry;
    // The entry is all that passes between the calls, so a search goes on with the entry
    // findFirstFile was given.
    for (int rc = findFirstFile(dir.file("*.MFL"), 0, entry); rc == SearchFound; rc = findNextFile(entry))
        found.insert(entry.name);
    // A set, because a directory yields its names in no fixed order. The names come back as
    // spelled on disk, whatever the case of the pattern.
    EXPECT_EQ(found, (std::set<std::string> { "MAIL01AF.MFL", "mail0002.mfl" }));
    // Asking once more after the end gives the same answer again and does not restart the search.
    EXPECT_EQ(findNextFile(entry), SearchNoMoreFiles);

    EXPECT_EQ(findFirstFile(dir.file("mail????.mf?"), 0, entry), SearchFound);
    EXPECT_EQ(findFirstFile(dir.file("*.XYZ"), 0, entry), SearchNoMoreFiles);
    // A missing directory has its own result, apart from a directory where nothing matches.
    EXPECT_EQ(findFirstFile(dir.file("missing/*.*"), 0, entry), SearchPathNotFound);
}

TEST(DirectorySearch, DirectoriesOnlyWhenAskedFor)
{
    TempDir dir;
    dir.write("FILE.TXT", "x");
    std::filesystem::create_directory(dir.file("SUB"));
    SearchEntry entry;
    std::set<std::string> plain, all;
    for (int rc = findFirstFile(dir.file("*.*"), 0, entry); rc == SearchFound; rc = findNextFile(entry))
        plain.insert(entry.name);
    for (int rc = findFirstFile(dir.file("*.*"), AnyAttribute, entry); rc == SearchFound; rc = findNextFile(entry))
        all.insert(entry.name);
    EXPECT_EQ(plain, (std::set<std::string> { "FILE.TXT" }));
    // "*.*" also matches SUB, which has no dot, and the entries "." and ".." are not reported even
    // with AnyAttribute.
    EXPECT_EQ(all, (std::set<std::string> { "FILE.TXT", "SUB" }));
    EXPECT_TRUE(fileExists(dir.file("SUB")));
    EXPECT_TRUE(fileExists(dir.file("FILE.TXT")));
    EXPECT_FALSE(fileExists(dir.file("file.txt"))); // an exact name is exact
}

TEST(PathSplitting, DirectoryNameAndExtension)
{
    // The directory keeps its last separator and the extension its dot, so the three parts joined
    // give the path again. Either slash ends the directory, and a dot inside a directory name, as
    // in /dir.d/README, starts no extension.
    struct Row {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    } rows[] = {
        { "/home/joe/MAIL01AF.MFL", "/home/joe/", "MAIL01AF", ".MFL" },
        { "SYS:MAIL\\1A2F3\\NEWS.PRM", "SYS:MAIL\\1A2F3\\", "NEWS", ".PRM" },
        { "/dir.d/README", "/dir.d/", "README", "" },
        { "NEWS.INI", "", "NEWS", ".INI" },
    };
    for (const Row& row : rows) {
        std::string directory, name, extension;
        splitPath(row.path, directory, name, extension);
        EXPECT_EQ(directory, row.directory) << row.path;
        EXPECT_EQ(name, row.name) << row.path;
        EXPECT_EQ(extension, row.extension) << row.path;
    }
    // A final backslash is turned into a slash while the one before it stays; a path without a
    // final separator gains one.
    EXPECT_EQ(withTrailingSeparator("C:\\NEWS\\"), "C:\\NEWS/");
    EXPECT_EQ(withTrailingSeparator("/srv"), "/srv/");
}

TEST(ReplacementFile, CommitReplacesAndAbandonKeepsTheOldFile)
{
    TempDir dir;
    dir.write("NEWS.INI", "old");
    // The twin takes the place of the extension, in the same directory. Only a dot in the last
    // component counts, so /a.b/NOEXT has the suffix appended.
    EXPECT_EQ(temporaryTwin(dir.file("NEWS.INI")), dir.file("NEWS.$$$"));
    EXPECT_EQ(temporaryTwin("/a.b/NOEXT"), "/a.b/NOEXT.$$$");
    {
        ReplacementFile file(dir.file("NEWS.INI"));
        ASSERT_TRUE(file.open());
        file.write("half");
        // Destroyed without commit: abandoned.
    }
    EXPECT_EQ(dir.read("NEWS.INI"), "old");
    EXPECT_FALSE(fileExists(dir.file("NEWS.$$$")));

    ReplacementFile file(dir.file("NEWS.INI"));
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("new contents"));
    // Until the commit the old file is whole.
    EXPECT_EQ(dir.read("NEWS.INI"), "old");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(dir.read("NEWS.INI"), "new contents");
    EXPECT_FALSE(fileExists(dir.file("NEWS.$$$")));
}

// A disk that fills while the twin is written: the failure shows at the write
// that crosses the limit or, for bytes still in the stream's buffer, at the
// commit. Either way the commit reports it, the old file keeps every byte and
// the twin is gone. The last row fits exactly and must go through.
TEST(ReplacementFile, DiskFullPartWayKeepsTheOldFile)
{
    struct Row {
        const char* name;
        size_t newSize;
        size_t chunk; // bytes per write call
        rlim_t limit;
        bool fits;
    };
    const Row rows[] = {
        { .name = "fails inside a write", .newSize = 300000, .chunk = 300000, .limit = 65536, .fits = false },
        { .name = "fails after many small writes", .newSize = 300000, .chunk = 77, .limit = 100000, .fits = false },
        { .name = "fails only at the commit's flush", .newSize = 100, .chunk = 100, .limit = 10, .fits = false },
        { .name = "one byte over", .newSize = 4097, .chunk = 4097, .limit = 4096, .fits = false },
        { .name = "exactly the limit", .newSize = 4096, .chunk = 1000, .limit = 4096, .fits = true },
    };
    // Line ends and all 256 byte values, zero included, so that a translated or shortened old file
    // would show in the comparison.
    std::string old = "old state\r\n";
    for (int i = 0; i < 256; ++i)
        old += char(i);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.write("NEWS.INI", old);
        std::string contents;
        // Builds at least newSize bytes of varying text; the resize below then cuts it to the
        // exact size, so a lost or repeated chunk shows.
        for (size_t i = 0; contents.size() < row.newSize; ++i)
            contents += "group" + std::to_string(i) + " Y 1-" + std::to_string(i) + "\r\n";
        contents.resize(row.newSize);
        bool written = true;
        bool committed = false;
        {
            // Declared before the file, so the file is destroyed first and even its cleanup runs
            // while the limit object is alive. The block ends before the results are read.
            FileSizeLimit limit(row.limit);
            ASSERT_TRUE(limit.active());
            ReplacementFile file(dir.file("NEWS.INI"));
            ASSERT_TRUE(file.open());
            // With chunks of 77 the 1299th write passes the limit of 100000 (1299 * 77 = 100023),
            // and the loop goes on writing after a failure. The write stands left of the && for
            // this: the other way round, the first failure would skip all later writes.
            for (size_t at = 0; at < contents.size(); at += row.chunk)
                written = file.write(std::string_view(contents).substr(at, row.chunk)) && written;
            committed = file.commit();
        }
        EXPECT_EQ(committed, row.fits);
        if (row.fits) {
            // Checked only for the row that fits. In a failing row the writes may all have
            // succeeded, as with 100 bytes that wait in the buffer under a limit of 10, so only
            // the commit's result is certain.
            EXPECT_TRUE(written);
            EXPECT_TRUE(dir.read("NEWS.INI") == contents);
        } else {
            EXPECT_TRUE(dir.read("NEWS.INI") == old) << "the old file changed";
        }
        EXPECT_FALSE(fileExists(dir.file("NEWS.$$$"))) << "the twin was left";
    }
}

// The permission bits alone, or 0 when stat fails. No test expects 0, so a missing file fails the
// comparison.
mode_t modeOf(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 ? mode_t(info.st_mode & 0777) : mode_t(0);
}

TEST(PrivateFiles, CreatedOnlyForTheirOwnerWhateverTheUmask)
{
    TempDir dir;
    // Under this umask an ordinary creation with 0666 would give 0644, so the 0600 expected below
    // has to come from openPrivateFile itself.
    const mode_t previous = ::umask(022);
    for (const char* mode : { "wb", "ab", "a+b", "w" }) {
        // Each mode gets a name of its own, since only a file that is new shows the creation mode.
        // "a+b" becomes NEW_plus; for "w", mode[1] is the terminating zero.
        const std::string path = dir.file(std::string("NEW_") + (mode[1] == '+' ? "plus" : mode));
        FILE* file = openPrivateFile(path, mode);
        ASSERT_NE(file, nullptr) << mode;
        EXPECT_EQ(std::fputs("x", file), 1) << mode;
        std::fclose(file);
        EXPECT_EQ(modeOf(path), mode_t(0600)) << mode;
    }
    // Appending keeps what is there and the mode the owner chose.
    dir.write("OLD.MFL", "kept\n");
    ::chmod(dir.file("OLD.MFL").c_str(), 0640);
    FILE* file = openPrivateFile(dir.file("OLD.MFL"), "ab");
    ASSERT_NE(file, nullptr);
    std::fputs("more\n", file);
    std::fclose(file);
    EXPECT_EQ(dir.read("OLD.MFL"), "kept\nmore\n");
    EXPECT_EQ(modeOf(dir.file("OLD.MFL")), mode_t(0640));

    // No NEWS.INI exists here, so the commit also has to work with nothing to replace, and the
    // mode is the one the twin was created with.
    ReplacementFile replacement(dir.file("NEWS.INI"));
    ASSERT_TRUE(replacement.open());
    ASSERT_TRUE(replacement.write("state"));
    ASSERT_TRUE(replacement.commit());
    EXPECT_EQ(modeOf(dir.file("NEWS.INI")), mode_t(0600));
    ::umask(previous);
}

// Every writing mode refuses a link at the name; the twin replaces one.
TEST(PrivateFiles, NeverOpenedThroughALink)
{
    // The target exists and is writable, so an open that followed the link would succeed and could
    // change it.
    TempDir dir, elsewhere;
    elsewhere.write("target", "own");
    ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), dir.file("LINK").c_str()), 0);
    for (const char* mode : { "wb", "w", "ab", "a+b", "r+b", "w+b" }) {
        // Cleared each time, so that ELOOP must come from this open and not from the mode before.
        errno = 0;
        EXPECT_EQ(openPrivateFile(dir.file("LINK"), mode), nullptr) << mode;
        EXPECT_EQ(errno, ELOOP) << mode;
    }
    // A reading mode is an ordinary open.
    FILE* reading = openPrivateFile(dir.file("LINK"), "rb");
    ASSERT_NE(reading, nullptr);
    std::fclose(reading);

    // NEWS.$$$ is the twin's name for NEWS.PRM as well. Were the link followed, the settings would
    // land in the target outside the directory.
    ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), dir.file("NEWS.$$$").c_str()), 0);
    ReplacementFile replacement(dir.file("NEWS.PRM"));
    ASSERT_TRUE(replacement.open());
    ASSERT_TRUE(replacement.write("settings"));
    ASSERT_TRUE(replacement.commit());
    EXPECT_EQ(dir.read("NEWS.PRM"), "settings");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("NEWS.PRM")));
    EXPECT_EQ(elsewhere.read("target"), "own");
}

TEST(HostPath, VolumePathsMapThroughTheResolver)
{
    TempDir dir;
    EXPECT_EQ(hostPath("SYS:MAIL\\1A2F3\\NEWS.PRM"), "SYS:MAIL\\1A2F3\\NEWS.PRM"); // no shell
    // The lambda holds dir by reference, so it must be taken out again before dir is destroyed.
    setVolumeResolver([&](std::string_view volume) -> std::optional<std::string> {
        if (volume == "SYS")
            return dir.path();
        return std::nullopt;
    });
    EXPECT_EQ(hostPath("SYS:MAIL\\1A2F3\\NEWS.PRM"), dir.path() + "MAIL/1A2F3/NEWS.PRM");
    // The resolver knows only "SYS", so the volume name has to reach it in upper case. The
    // backslash after the colon adds no second separator.
    EXPECT_EQ(hostPath("sys:\\PUBLIC\\X"), dir.path() + "PUBLIC/X");
    EXPECT_EQ(hostPath("VOL1:X"), "VOL1:X");
    // A colon after a slash belongs to a file name and marks no volume. An unknown volume, as in
    // the line above, leaves the path unchanged.
    EXPECT_EQ(hostPath("/tmp/a:b"), "/tmp/a:b");
    std::filesystem::create_directories(dir.file("MAIL/1A2F3"));
    dir.write("MAIL/1A2F3/NEWS.PRM", "x");
    // The volume path is passed as it is: fileExists does the mapping itself.
    EXPECT_TRUE(fileExists("SYS:MAIL\\1A2F3\\NEWS.PRM"));
    setVolumeResolver(nullptr);
}

TEST(Environment, NamesCompareWithoutRegardToCase)
{
    setEnvironmentStrings({ "Maildir=/srv/mail", "EMPTY=", "broken" });
    EXPECT_EQ(environmentValue("MAILDIR"), "/srv/mail");
    // An empty value and a missing name both give an empty string here; environmentValueAsWritten
    // tells them apart.
    EXPECT_EQ(environmentValue("empty"), "");
    EXPECT_EQ(environmentValue("missing"), "");
    setEnvironmentStrings({});
}

TEST(Environment, ValueAsWrittenMatchesTheNameExactly)
{
    // Three spellings of one name side by side, each with its own value, so a lookup that ignored
    // case could not pass for all of them.
    setEnvironmentStrings({ "MAILDIR=/upper", "Maildir=/mixed", "maildir=/lower", "EMPTY=", "broken", "b=1=2" });
    EXPECT_EQ(environmentValueAsWritten("maildir"), "/lower");
    EXPECT_EQ(environmentValueAsWritten("MAILDIR"), "/upper");
    EXPECT_EQ(environmentValueAsWritten("MailDir"), std::nullopt);
    EXPECT_EQ(environmentValueAsWritten("EMPTY"), "");
    EXPECT_EQ(environmentValueAsWritten("empty"), std::nullopt);
    EXPECT_EQ(environmentValueAsWritten("broken"), std::nullopt);
    // The name ends at the first equals sign; later ones belong to the value.
    EXPECT_EQ(environmentValueAsWritten("b"), "1=2");
    setEnvironmentStrings({});
}

// The handle closes its stream on every way out of a scope; closeFile closes
// it early, says whether the close (which writes the buffered bytes) worked,
// and leaves nothing for the handle to close twice.
TEST(FileHandle, ClosesItsStreamOnceAndReportsTheClose)
{
    TempDir dir;
    int descriptor = -1;
    {
        FileHandle file(openFile(dir.file("a.txt"), "wb"));
        ASSERT_TRUE(file);
        descriptor = fileno(file.get());
        // Shows that the descriptor is open now, so that the EBADF below can only mean the handle
        // closed it.
        ASSERT_NE(fcntl(descriptor, F_GETFD), -1);
    }
    errno = 0;
    // Must come before anything else is opened, because the system hands out a freed descriptor
    // number again.
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);

    FileHandle file(openFile(dir.file("b.txt"), "wb"));
    ASSERT_TRUE(file);
    ASSERT_GE(std::fputs("kept", file.get()), 0);
    EXPECT_TRUE(closeFile(file));
    EXPECT_FALSE(file);
    EXPECT_EQ(dir.read("b.txt"), "kept");
    // Nothing left to close.
    EXPECT_FALSE(closeFile(file));

    // A close that cannot write the buffered bytes fails.
    FileHandle full(openFile("/dev/full", "wb"));
    // Where the device is missing this part is skipped. The fputs succeeds because four bytes stay
    // in the stream's buffer; the write fails only when the close flushes them, and the handle is
    // empty even then.
    if (full) {
        ASSERT_GE(std::fputs("lost", full.get()), 0);
        EXPECT_FALSE(closeFile(full));
        EXPECT_FALSE(full);
    }
}

} // namespace
