// Replacing a file through a new one beside it: links, devices, modes, an
// abandoned write, and a folder that takes no new files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/core/replace_file.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using files::ReplacingFile;

namespace {

class replace_file : public testing::Test {
  protected:
    std::string path(const std::string& name) const { return dir_.path(name); }
    std::vector<std::string> folder() const { return dir_.names(); }
    static void put(const std::string& p, const std::string& text) {
        write_file(p, {text.begin(), text.end()});
    }
    static std::string get(const std::string& p) {
        const std::vector<uint8_t> bytes = read_file(p);
        return {bytes.begin(), bytes.end()};
    }
    static bool write(ReplacingFile& f, const std::string& text) {
        return f.get() != nullptr && std::fputs(text.c_str(), f.get()) >= 0;
    }

    TempFolder dir_{"replace_file"};
};

TEST_F(replace_file, a_dangling_link_stays_and_gets_the_file_it_names) {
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
        std::fflush(f.get());
    }
    EXPECT_EQ(get(path("keep")), "old contents");
    EXPECT_EQ(folder(), std::vector<std::string>{"keep"});
}

TEST_F(replace_file, modes_are_those_of_the_old_file_or_of_a_new_one) {
    const mode_t saved = umask(022);
    put(path("old"), "x");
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

TEST_F(replace_file, a_device_takes_the_data_directly) {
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

}  // namespace
