// Memory-block files: the bytes on disk, the results, the messages drawn at
// the text cursor, and an old file kept whole when a write fails.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test and a 640 x 480 screen with the default fonts.
class block_files : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, so no test runs on a screen
        // that failed to start.
        ASSERT_EQ(graphics_init(1, 0), 18);
        set_text_position(16, 32);
    }
    std::string path(const std::string& name) const { return dir_.path(name); }
    std::vector<std::string> folder() const { return dir_.names(); }

    // The screen must look exactly as if `message` alone had been drawn with
    // put_text from (16, 32); empty: nothing drawn and the cursor unmoved.
    void expect_message(const std::string& message, const std::string& picture) {
        // Both values must be taken before clear_screen: the reference is drawn on the same
        // machine and overwrites the screen and the cursor. After the call the screen holds the
        // reference text, so a test that goes on has to clear it and set the cursor again.
        const pc::Frame shown = pc_.frame();
        const int16_t end_x = text_x;
        clear_screen();
        set_text_position(16, 32);
        put_text(message.c_str());
        EXPECT_EQ(end_x, text_x);
        const pc::Frame want = pc_.frame();
        if (headless::frame_hash(shown) != headless::frame_hash(want)) {
            headless::save_test_picture(shown, picture + "-shown");
            headless::save_test_picture(want, picture + "-expected");
            ADD_FAILURE() << "the screen does not show \"" << message << "\"";
        }
    }

    // Built with the fixture, hence before SetUp calls graphics_init, and new for each test.
    headless::HeadlessPC pc_;
    TempFolder dir_{"block_files"};
};

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // The step 37 is odd, so 256 neighbouring bytes are all different (11, 48, 85, ...; index 7
    // gives 270, stored as 14) and a shifted or missing byte shows up in a comparison.
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 37 + 11);
    return v;
}

TEST_F(block_files, write_then_read_round_trips_the_bytes_and_nothing_else) {
    const std::vector<uint8_t> data = pattern(1000);
    ASSERT_EQ(write_block(path("b.bin").c_str(), data.data(), 1000), 1);
    EXPECT_EQ(read_file(path("b.bin")), data);
    EXPECT_EQ(folder(), std::vector<std::string>{"b.bin"});  // no temporary left

    std::vector<uint8_t> back(1000, 0);
    EXPECT_EQ(read_block(path("b.bin").c_str(), back.data(), 1000), 1);
    EXPECT_EQ(back, data);
    expect_message("", "block_files-round-trip");
}

TEST_F(block_files, write_replaces_a_longer_file_completely) {
    // The old file is 50 times as long, so overwriting in place without cutting it would leave
    // 4,900 stale bytes and fail the comparison.
    write_file(path("b.bin"), pattern(5000));
    const std::vector<uint8_t> data(100, 0xA5);
    ASSERT_EQ(write_block(path("b.bin").c_str(), data.data(), 100), 1);
    EXPECT_EQ(read_file(path("b.bin")), data);
}

TEST_F(block_files, the_largest_block_is_65535_bytes) {
    const std::vector<uint8_t> data = pattern(65535);
    ASSERT_EQ(write_block(path("big").c_str(), data.data(), 65535), 1);
    std::vector<uint8_t> back(65535);
    ASSERT_EQ(read_block(path("big").c_str(), back.data(), 65535), 1);
    EXPECT_EQ(back, data);
}

TEST_F(block_files, read_of_a_short_file_reports_and_leaves_the_buffer) {
    write_file(path("short"), pattern(10));
    // No byte of pattern(10) equals 0xEE, so even a partial copy of the ten available bytes would
    // show.
    std::vector<uint8_t> buffer(20, 0xEE);
    EXPECT_EQ(read_block(path("short").c_str(), buffer.data(), 20), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(20, 0xEE));
    expect_message("File read error", "block_files-short");
}

TEST_F(block_files, read_of_a_long_file_takes_its_first_bytes) {
    const std::vector<uint8_t> contents = pattern(300);
    write_file(path("long"), contents);
    // One byte more than is asked for: reading too far would put contents[100], 0x7F, over the
    // last 0xEE.
    std::vector<uint8_t> buffer(101, 0xEE);
    EXPECT_EQ(read_block(path("long").c_str(), buffer.data(), 100), 1);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(buffer[i], contents[i]) << i;
    EXPECT_EQ(buffer[100], 0xEE);
    expect_message("", "block_files-long");
}

TEST_F(block_files, read_of_a_missing_file_draws_the_line_feed_as_a_glyph) {
    uint8_t buffer[4] = {};
    EXPECT_EQ(read_block(path("none").c_str(), buffer, 4), 0);
    expect_message("could not open file\n", "block_files-missing");
}

TEST_F(block_files, a_name_that_cannot_be_opened_is_reported_and_left_alone) {
    fs::create_directory(dir_.root() / "sub");
    const uint8_t data[3] = {1, 2, 3};
    // Three ways to fail: a name that is a directory, a parent folder that does not exist, and an
    // empty name.
    for (const std::string& name : {path("sub"), path("nofolder/x.bin"), std::string()}) {
        // expect_message leaves its reference text and moved cursor behind, so each pass starts
        // afresh.
        set_text_position(16, 32);
        clear_screen();
        EXPECT_EQ(write_block(name.c_str(), data, 3), 0) << name;
        expect_message("Could not Open File", "block_files-unopenable");
    }
    EXPECT_TRUE(fs::is_directory(dir_.root() / "sub"));
    EXPECT_TRUE(fs::is_empty(dir_.root() / "sub"));
    EXPECT_EQ(folder(), std::vector<std::string>{"sub"});
}

TEST_F(block_files, a_failed_write_leaves_the_old_file_whole) {
    const std::vector<uint8_t> old = pattern(50);
    write_file(path("keep.bin"), old);
    // The process may write files of at most 1,000 bytes; a bigger write fails
    // part-way (with SIGXFSZ ignored, as EFBIG).
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process, which would take the whole test run with it.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit drops; the hard limit stays, so the process may raise the soft one
    // again.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::vector<uint8_t> data = pattern(20000);
    // The result is kept and checked later, since the limit covers every file the process writes,
    // including the pictures expect_message saves on a mismatch.
    const int result = write_block(path("keep.bin").c_str(), data.data(), 20000);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(path("keep.bin")), old);
    EXPECT_EQ(folder(), std::vector<std::string>{"keep.bin"});
    expect_message("Write Error", "block_files-write-error");
}

TEST_F(block_files, an_existing_file_keeps_its_permissions) {
    write_file(path("private"), pattern(8));
    // Owner-only access differs from what a newly created file usually gets, so a replacement that
    // did not carry the permissions over would be noticed.
    fs::permissions(path("private"), fs::perms::owner_read | fs::perms::owner_write);
    const uint8_t data[2] = {9, 9};
    ASSERT_EQ(write_block(path("private").c_str(), data, 2), 1);
    EXPECT_EQ(fs::status(path("private")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(block_files, a_symbolic_link_is_written_through) {
    write_file(path("real"), pattern(8));
    // The relative target is resolved from the link's own folder, not from the working directory.
    fs::create_symlink("real", dir_.root() / "link");
    const uint8_t data[2] = {7, 7};
    ASSERT_EQ(write_block(path("link").c_str(), data, 2), 1);
    // Renaming a new file over the link's name would turn it into a regular file and leave "real"
    // with its old 8 bytes.
    EXPECT_TRUE(fs::is_symlink(dir_.root() / "link"));
    EXPECT_EQ(read_file(path("real")), (std::vector<uint8_t>{7, 7}));
}

TEST_F(block_files, an_empty_block_is_an_empty_file) {
    write_file(path("e"), pattern(8));
    ASSERT_EQ(write_block(path("e").c_str(), nullptr, 0), 1);
    EXPECT_EQ(fs::file_size(path("e")), 0u);
    // Zero bytes wanted and zero present is a success, not a short file, and the null buffer goes
    // with a count of 0.
    EXPECT_EQ(read_block(path("e").c_str(), nullptr, 0), 1);
    expect_message("", "block_files-empty");
}

}  // namespace
