// Replacing a file through a new one beside it: links, devices, pipes, modes,
// an abandoned or failed write, and a folder that takes no new files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/core/replace_file.h"
#include "tests/own_mounts.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using files::ReplacingFile;

namespace {

// Fixture for the tests of ReplacingFile. gtest builds a new object for each test, so each works
// with its own TempFolder, and folder() compared with an exact list of names also catches a
// temporary file left beside the target.
class replace_file : public testing::Test {
  protected:
    std::string path(const std::string& name) const { return dir_.path(name); }
    std::vector<std::string> folder() const { return dir_.names(); }
    // Writes directly, not through ReplacingFile, so the starting contents do not depend on the
    // class under test.
    static void put(const std::string& p, const std::string& text) {
        write_file(p, {text.begin(), text.end()});
    }
    static std::string get(const std::string& p) {
        const std::vector<uint8_t> bytes = read_file(p);
        return {bytes.begin(), bytes.end()};
    }
    // False also when the open failed, so asserting on it covers both steps. fputs may only fill
    // the stdio buffer, so true does not mean the text has reached the file; commit() settles
    // that.
    static bool write(ReplacingFile& f, const std::string& text) {
        return f.get() != nullptr && std::fputs(text.c_str(), f.get()) >= 0;
    }

    TempFolder dir_{"replace_file"};
};

TEST_F(replace_file, a_dangling_link_stays_and_gets_the_file_it_names) {
    // The target is relative, so it is looked up in the folder that holds the link, where "made"
    // does not exist yet.
    fs::create_symlink("made", dir_.root() / "link");
    ReplacingFile f(path("link").c_str(), ReplacingFile::Fallback::refuse);
    ASSERT_TRUE(write(f, "new"));
    ASSERT_TRUE(f.commit());
    EXPECT_TRUE(fs::is_symlink(dir_.root() / "link"));
    EXPECT_EQ(get(path("made")), "new");
    EXPECT_EQ(folder(), (std::vector<std::string>{"link", "made"}));
}

TEST_F(replace_file, names_that_cannot_be_written_are_refused_before_any_change) {
    fs::create_directory(dir_.root() / "sub");
    fs::create_symlink("loop_b", dir_.root() / "loop_a");
    fs::create_symlink("loop_a", dir_.root() / "loop_b");
    for (const std::string& name :
         {path("sub"), path("loop_a"), path("nofolder/x"), std::string()}) {
        // The more lenient fallback is chosen on purpose: even in_place must not get round these
        // refusals, and commit() without a stream has to return false.
        ReplacingFile f(name.c_str(), ReplacingFile::Fallback::in_place);
        EXPECT_EQ(f.get(), nullptr) << name;
        EXPECT_FALSE(f.commit()) << name;
    }
    EXPECT_EQ(folder(), (std::vector<std::string>{"loop_a", "loop_b", "sub"}));
    EXPECT_TRUE(fs::is_empty(dir_.root() / "sub"));
}

TEST_F(replace_file, without_a_commit_the_old_file_stays_and_nothing_is_left) {
    put(path("keep"), "old contents");
    {
        ReplacingFile f(path("keep").c_str(), ReplacingFile::Fallback::refuse);
        ASSERT_TRUE(write(f, "half"));
        // Pushes the half-written text out of the stdio buffer, so the old file is shown to
        // survive data already written and not merely data still in memory.
        std::fflush(f.get());
    }
    EXPECT_EQ(get(path("keep")), "old contents");
    EXPECT_EQ(folder(), std::vector<std::string>{"keep"});
}

TEST_F(replace_file, modes_are_those_of_the_old_file_or_of_a_new_one) {
    // A fixed umask makes the mode of a new file predictable: 0666 without the bits of 022 is
    // 0644, the value expected for "new".
    const mode_t saved = umask(022);
    put(path("old"), "x");
    // 0640 differs from the 0644 that the umask would give, so the check on "old" can tell a kept
    // mode from a fresh one.
    fs::permissions(path("old"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    for (const char* name : {"old", "new"}) {
        ReplacingFile f(path(name).c_str(), ReplacingFile::Fallback::refuse);
        ASSERT_TRUE(write(f, "y"));
        ASSERT_TRUE(f.commit());
    }
    umask(saved);
    EXPECT_EQ(fs::status(path("old")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::status(path("new")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(replace_file, error_says_why_a_name_could_not_be_opened) {
    fs::create_directory(dir_.root() / "sub");
    fs::create_symlink("loop_b", dir_.root() / "loop_a");
    fs::create_symlink("loop_a", dir_.root() / "loop_b");
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {path("nofolder/x"), ENOENT}, {path("sub"), EISDIR},     {path("loop_a"), ELOOP},
        {std::string(), ENOENT},      {path("sub/x/y"), ENOENT},
    };
    for (const auto& c : cases) {
        // Cleared so that the value checked below cannot be left over from the previous case.
        errno = 0;
        const ReplacingFile f(c.name.c_str(), ReplacingFile::Fallback::in_place);
        // errno is compared first, before further calls can change it; error() must hold the same
        // value.
        EXPECT_EQ(errno, c.error) << c.name;
        EXPECT_EQ(f.get(), nullptr) << c.name;
        EXPECT_EQ(f.error(), c.error) << c.name;
    }
    ReplacingFile ok(path("fine").c_str(), ReplacingFile::Fallback::refuse);
    EXPECT_EQ(ok.error(), 0);
}

TEST_F(replace_file, a_pipe_is_opened_only_while_someone_reads_it_and_never_waits) {
    const std::string pipe = path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    {
        // A non-blocking open of a pipe for writing fails with ENXIO while nobody reads it; a
        // blocking one would hang the test here.
        ReplacingFile nobody(pipe.c_str(), ReplacingFile::Fallback::in_place);
        EXPECT_EQ(nobody.get(), nullptr);
        EXPECT_EQ(nobody.error(), ENXIO);
    }
    // O_NONBLOCK lets the reading end open without a writer. It has to be open before f is
    // constructed.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ReplacingFile f(pipe.c_str(), ReplacingFile::Fallback::refuse);
    ASSERT_TRUE(write(f, "through"));
    EXPECT_TRUE(f.commit());
    char got[16] = {};
    // Seven is the length of "through". The rest of the zeroed array ends the string for the
    // comparison below.
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    ::close(reader);
    EXPECT_STREQ(got, "through");
    EXPECT_EQ(folder(), std::vector<std::string>{"pipe"});
}

// A caller that goes on after a failed write must not have the part that
// reached the disk put in place of the old file.
TEST_F(replace_file, a_write_that_failed_before_the_commit_keeps_the_old_file) {
    put(path("keep"), "old contents");
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit drops; the hard limit stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 1000;  // the process's files stop at 1,000 bytes, as on a full disk
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    bool committed = true;
    {
        ReplacingFile f(path("keep").c_str(), ReplacingFile::Fallback::refuse);
        ASSERT_NE(f.get(), nullptr);
        setrlimit(RLIMIT_FSIZE, &small);
        const std::string big(5000, 'x');
        // The 5,000 bytes are passed as one item, so a write cut off at 1,000 returns 0, not 1.
        EXPECT_NE(std::fwrite(big.data(), big.size(), 1, f.get()), 1u);
        committed = f.commit();
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_NE(f.error(), 0);
    }
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(committed);
    EXPECT_EQ(get(path("keep")), "old contents");
    EXPECT_EQ(folder(), std::vector<std::string>{"keep"});
}

TEST_F(replace_file, a_device_takes_the_data_directly) {
    // Even refuse accepts a device, since writing to it directly is not a fallback.
    ReplacingFile f("/dev/null", ReplacingFile::Fallback::refuse);
    ASSERT_TRUE(write(f, "gone"));
    EXPECT_TRUE(f.commit());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A folder that takes no new files, holding a file we may write: only the
// in-place fallback writes it.
TEST_F(replace_file, a_folder_without_write_permission_is_written_in_place_only_on_request) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    put(path("font"), "old");
    // Without the write bit no name can be created or renamed in the folder, while the existing
    // file can still be opened for writing under its own mode.
    fs::permissions(dir_.root(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        ReplacingFile f(path("font").c_str(), ReplacingFile::Fallback::refuse);
        EXPECT_EQ(f.get(), nullptr);
    }
    EXPECT_EQ(get(path("font")), "old");
    ReplacingFile f(path("font").c_str(), ReplacingFile::Fallback::in_place);
    ASSERT_TRUE(write(f, "new"));
    EXPECT_TRUE(f.commit());
    EXPECT_EQ(get(path("font")), "new");
}

// The same where permissions do not bind: a read-only folder, the file in it
// mounted writable from elsewhere.
TEST_F(replace_file, a_read_only_folder_is_written_in_place_only_on_request) {
    const std::string ro = path("ro"), font = ro + "/font", source = path("source");
    fs::create_directory(ro);
    put(font, "old");
    put(source, "old");
    // The checks inside report through the return code, decoded in the message of the final
    // expectation.
    const int code = in_own_mounts([&] {
        if (!mount_read_only(ro.c_str()) ||
            ::mount(source.c_str(), font.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return NO_OWN_MOUNTS;
        }
        ReplacingFile refused(font.c_str(), ReplacingFile::Fallback::refuse);
        if (refused.get() != nullptr || refused.error() != EROFS) return 1;
        ReplacingFile f(font.c_str(), ReplacingFile::Fallback::in_place);
        if (f.get() == nullptr || std::fputs("new", f.get()) < 0 || !f.commit()) return 2;
        return 0;
    });
    if (code == -1) GTEST_SKIP() << "no mount namespace here (not root, no user namespaces)";
    EXPECT_EQ(code, 0) << "1: not refused for the read-only folder, 2: not written in place";
    // Read through source, not font: writing in place reaches the file mounted there, whereas a
    // replacement would have left source at "old".
    EXPECT_EQ(get(source), "new");
}

}  // namespace
