// Replacing a file through a new one beside it: links, devices, modes, an
// abandoned write, and a folder that takes no new files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/core/replace_file.h"

namespace fs = std::filesystem;
using files::ReplacingFile;

namespace {

class replace_file : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("replace_file_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static void put(const std::string& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string get(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool write(ReplacingFile& f, const std::string& text) {
        return f.get() != nullptr && std::fputs(text.c_str(), f.get()) >= 0;
    }

    fs::path dir_;
};

TEST_F(replace_file, a_dangling_link_stays_and_gets_the_file_it_names) {
    fs::create_symlink("made", dir_ / "link");
    ReplacingFile f(path("link").c_str(), ReplacingFile::Fallback::refuse);
    ASSERT_TRUE(write(f, "new"));
    ASSERT_TRUE(f.commit());
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    EXPECT_EQ(get(path("made")), "new");
    EXPECT_EQ(folder(), (std::vector<std::string>{"link", "made"}));
}

TEST_F(replace_file, names_that_cannot_be_written_are_refused_before_any_change) {
    fs::create_directory(dir_ / "sub");
    fs::create_symlink("loop_b", dir_ / "loop_a");
    fs::create_symlink("loop_a", dir_ / "loop_b");
    for (const std::string& name :
         {path("sub"), path("loop_a"), path("nofolder/x"), std::string()}) {
        ReplacingFile f(name.c_str(), ReplacingFile::Fallback::in_place);
        EXPECT_EQ(f.get(), nullptr) << name;
        EXPECT_FALSE(f.commit()) << name;
    }
    EXPECT_EQ(folder(), (std::vector<std::string>{"loop_a", "loop_b", "sub"}));
    EXPECT_TRUE(fs::is_empty(dir_ / "sub"));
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
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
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
