// The headless host: scripted input handed out as the program polls, the
// virtual clock, screenshots at 4:3 and the dos attachment.
#include <gtest/gtest.h>
#include <png.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "platform/dos_inline.h"
#include "tests/interrupt_call.h"

namespace {

using pc::Registers;

// Runs on whatever machine dos::machine() gives, so a test constructs its HeadlessPC before the
// first call. Registers a test leaves out go in as 0.
Registers call(uint8_t vector, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return interrupt_call(dos::machine(), vector, ax, bx, cx, dx);
}

// One event of an editor-style loop: a key, or a press / release of the left
// button with the position read right after it.
struct Seen {
    // A mouse event is negative, so it can't be taken for a key code.
    int event;  // key code, -1 press, -2 release
    int x, y;
    bool operator==(const Seen&) const = default;
};

// Keys first, then presses, then releases; polls without pause.
Seen wait_event() {
    // There is no way out at the end of input, so callers ask for exactly as many events as they
    // have queued.
    for (;;) {
        // Function 0Bh answers FFh in AL when a key waits and 00h when none does, without taking
        // the key.
        if (pc::lo(call(0x21, 0x0B00).ax) == 0xFF) {
            const int key = pc::lo(call(0x21, 0x0800).ax);
            // An extended key takes two reads, first 0 and then its code. The 0 is dropped and the
            // loop goes round for the code, so "ext 0x48" is seen as 0x48.
            if (key != 0) return {key, 0, 0};
            continue;
        }
        // Functions 5 and 6 give in BX the presses and releases since they were last asked, and
        // clear that count. BX = 0 on the way in selects the left button.
        for (const uint16_t function : {5, 6}) {
            if (call(0x33, function, 0).bx != 0) {
                // This is the position now, not the one stored with the press. It matches the
                // script only if no later move has been delivered between the two calls.
                const Registers pos = call(0x33, 3);
                return {function == 5 ? -1 : -2, pos.cx, pos.dx};
            }
        }
    }
}

TEST(script, press_move_release_arrive_as_separate_events_with_their_positions) {
    headless::HeadlessPC pc;
    call(0x10, 0x0012);
    call(0x33, 0);
    std::string error;
    ASSERT_TRUE(
        pc.queue_script("# a stroke from one grid point to another\n"
                        "move 100 120\npress left\nmove 200 220\nrelease left\n"
                        "press left\nrelease left\n"
                        "ext 0x48\nkey 27\n",
                        &error))
        << error;
    // The second press and release have no move before them, so they repeat 200,220, where the
    // first stroke ended.
    const std::vector<Seen> expected = {{-1, 100, 120}, {-2, 200, 220}, {-1, 200, 220},
                                        {-2, 200, 220}, {0x48, 0, 0},   {27, 0, 0}};
    std::vector<Seen> seen;
    for (size_t i = 0; i < expected.size(); ++i)
        seen.push_back(wait_event());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(pc.pending_input(), 0u);
}

TEST(script, a_key_typed_while_a_button_is_held_comes_first) {
    headless::HeadlessPC pc;
    call(0x10, 0x0012);
    call(0x33, 0);
    pc.queue({headless::InputEvent::Kind::press, 0});
    pc.queue({headless::InputEvent::Kind::key, 'k'});
    // Both are delivered before the program looks: the key wins.
    call(0x21, 0x0B00);  // delivers the press
    call(0x33, 3);       // a position read takes nothing
    // Goes into the machine directly, not through the script queue, so the key waits together with
    // a press that nobody has read yet.
    pc.machine().push_key('k');
    EXPECT_EQ(wait_event().event, 'k');
    EXPECT_EQ(wait_event().event, -1);
}

TEST(script, wait_holds_the_next_event_until_the_clock_has_advanced) {
    headless::HeadlessPC pc;
    ASSERT_TRUE(pc.queue_script("key 1\nwait 250\nkey 2\n"));
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 1);
    const uint64_t after_first = pc.clock().peek_ns();
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 2);
    // The clock counts nanoseconds: "wait 250" must take at least 250 ms of virtual time, and may
    // overrun by less than 2 ms.
    EXPECT_GE(pc.clock().peek_ns() - after_first, 250'000'000u);
    EXPECT_LT(pc.clock().peek_ns() - after_first, 252'000'000u);
}

TEST(script, text_keys_and_the_end_of_input) {
    headless::HeadlessPC pc;
    // The "end" step makes one key read return 0, which the loop below takes as the end of the
    // text.
    ASSERT_TRUE(pc.queue_script("text hi there\nend\n"));
    pc.queue_text("x\n");  // after the end: still delivered, Enter as 13
    std::string got;
    for (;;) {
        const uint8_t key = pc::lo(call(0x21, 0x0800).ax);
        if (key == 0) break;
        got.push_back(static_cast<char>(key));
        // Stops a loop that would not finish if no 0 ever came; the expected text has 8
        // characters.
        if (got.size() > 20) break;
    }
    EXPECT_EQ(got, "hi there");
    EXPECT_TRUE(pc.machine().input_ended());
    // The 0 did not close the queue: the text queued behind "end" comes out now, and a further 0
    // follows once it too is used up.
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 'x');
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 13);
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 0);
}

TEST(script, an_exhausted_script_ends_the_input_of_a_key_read) {
    headless::HeadlessPC pc;
    pc.queue_text("a");
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 'a');
    // Taking the last key does not end the input; only the next read, which finds the queue empty,
    // does.
    EXPECT_FALSE(pc.machine().input_ended());
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 0);  // nothing left: no hang
    EXPECT_TRUE(pc.machine().input_ended());
}

TEST(script, input_queued_after_the_end_revives_the_machine) {
    headless::HeadlessPC pc;
    EXPECT_EQ(pc::lo(call(0x21, 0x0B00).ax), 0);  // an idle poll with nothing queued
    EXPECT_TRUE(pc.machine().input_ended());
    pc.queue_text("q");
    // Queueing alone clears the ended state, before any poll is made.
    EXPECT_FALSE(pc.machine().input_ended());
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 'q');
}

namespace raised {
// volatile sig_atomic_t is the type that a signal handler may portably write and the interrupted
// code then read.
volatile sig_atomic_t signal_seen = 0;
void note(int sig) {
    signal_seen = sig;
}
}  // namespace raised

TEST(script, close_signal_and_snapshot_steps_happen_as_the_program_polls) {
    headless::HeadlessPC pc;
    dos::handle_close_requests(true);
    // A handler belongs to the whole process, so the previous one is kept here and put back at the
    // end, as the close setting is.
    const auto previous = std::signal(SIGUSR1, raised::note);
    raised::signal_seen = 0;
    // The number of SIGUSR1 differs between platforms, so it is written into the script at run
    // time.
    ASSERT_TRUE(
        pc.queue_script("close\nsignal " + std::to_string(SIGUSR1) + "\nkey 65\nsnapshot\n"));
    EXPECT_EQ(pc::lo(call(0x21, 0x0B00).ax), 0x00) << "the close is no key";
    EXPECT_TRUE(dos::close_requested());
    // Each idle poll carries out one step: the first did the close, and the signal has to wait for
    // the second.
    EXPECT_EQ(raised::signal_seen, 0);
    EXPECT_EQ(pc::lo(call(0x21, 0x0B00).ax), 0x00);
    EXPECT_EQ(raised::signal_seen, SIGUSR1);
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 'A');
    // The key read took 65 and went no further, so the snapshot step is still queued. Mode 12h is
    // set before the poll that runs it, which is why the picture is 640 wide.
    EXPECT_TRUE(pc.host().snapshots().empty());
    call(0x10, 0x0012);
    EXPECT_EQ(pc::lo(call(0x21, 0x0B00).ax), 0x00);
    ASSERT_EQ(pc.host().snapshots().size(), 1u);
    EXPECT_EQ(pc.host().snapshots()[0].width, 640);
    std::signal(SIGUSR1, previous);
    dos::handle_close_requests(false);
}

TEST(script, bad_lines_are_reported_and_nothing_is_queued) {
    headless::HeadlessPC pc;
    // Wrong counts of arguments, values out of range, unknown words, and one script whose first
    // line is good and second is bad.
    const char* bad[] = {"move 1\n",  "press middle\n",    "key 300\n",      "wait -1\n",
                         "jump 3\n",  "key 1\nmove x 2\n", "signal 0\n",     "signal\n",
                         "close 1\n", "snapshot now\n",    "shot\n",         "shot a.png b.png\n",
                         "key\n",     "key 26 meta\n",     "ext 72 ctrl 3\n"};
    for (const char* script : bad) {
        std::string error;
        EXPECT_FALSE(pc.queue_script(script, &error)) << script;
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
    // Covers the good "key 1" ahead of a bad line as well: a script is queued whole or not at all.
    EXPECT_EQ(pc.pending_input(), 0u);
    std::string error;
    EXPECT_FALSE(pc.queue_script("key 1\nmove x 2\n", &error));
    // rfind with position 0 only matches at the start, so the message must begin with the line
    // number, and lines count from 1.
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
}

TEST(script, key_steps_carry_the_keys_held_with_them) {
    headless::HeadlessPC pc;
    ASSERT_TRUE(pc.queue_script("key 26 ctrl shift\nkey 97\next 0x8D ctrl\nkey 65 alt shift\n"));
    // Flags are those of INT 16h function 2: 02h left shift, 04h ctrl, 08h alt. So ctrl shift is
    // 04h + 02h = 06h and alt shift is 08h + 02h = 0Ah. The ext key fills two rows, its 0 and its
    // 8Dh, both with ctrl held.
    const struct {
        uint8_t code;
        uint8_t flags;
    } reads[] = {{26, 0x06}, {'a', 0x00}, {0, 0x04}, {0x8D, 0x04}, {'A', 0x0A}};
    for (const auto& r : reads) {
        EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), r.code);
        // Asked after the key is read, because the flags follow the key last delivered: plain 97
        // brings them back to 0.
        EXPECT_EQ(pc::lo(call(0x16, 0x0200).ax), r.flags) << int(r.code);
    }
}

// A program that reads motion sees each move before the next step comes:
// the step after a move waits until the motion counters are read (or, for a
// program that stopped reading them, a while).
TEST(script, a_move_is_seen_by_a_program_that_reads_motion_before_the_next_step) {
    headless::HeadlessPC pc;
    call(0x10, 0x0012);
    call(0x33, 0);
    // Without motion reads, steps come one an idle poll.
    ASSERT_TRUE(pc.queue_script("move 100 100\nkey 65\n"));
    EXPECT_EQ(pc::lo(call(0x21, 0x0B00).ax), 0x00);  // the move
    EXPECT_EQ(pc::lo(call(0x21, 0x0B00).ax), 0xFF);  // the key at once
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 'A');
    // Reading motion: a move holds the next step back until it is read.
    call(0x33, 0x0B);
    ASSERT_TRUE(pc.queue_script("move 200 100\nkey 66\n"));
    EXPECT_EQ(pc::lo(call(0x21, 0x0B00).ax), 0x00);  // the move
    // Neither key polls nor button reads count as seeing the move, however many there are; only
    // function 0Bh lets the key through.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pc::lo(call(0x21, 0x0B00).ax), 0x00) << "poll " << i;
        EXPECT_EQ(call(0x33, 5).bx, 0);
    }
    // Function 0Bh gives the signed distance since its last call. The call before this script
    // cleared the first move, so only 200 - 100 = 100 is left.
    EXPECT_EQ(static_cast<int16_t>(call(0x33, 0x0B).cx), 100);
    EXPECT_EQ(pc::lo(call(0x21, 0x0B00).ax), 0xFF);
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 'B');
}

TEST(script, a_program_that_stops_reading_motion_still_gets_its_next_step) {
    headless::HeadlessPC pc;
    call(0x10, 0x0012);
    call(0x33, 0);
    // One read is enough to make the host treat this as a program that reads motion; the test then
    // never reads it again.
    call(0x33, 0x0B);
    ASSERT_TRUE(pc.queue_script("move 100 100\nkey 65\n"));
    uint32_t polls = 0;
    // The limit of ten times PATIENCE only keeps a failing host from hanging the test.
    while (pc::lo(call(0x21, 0x0B00).ax) != 0xFF && polls < 10 * headless::HeadlessHost::PATIENCE)
        ++polls;
    // polls counts the calls that found no key, including the one that delivered the move, hence
    // the margin of a poll or two around PATIENCE.
    EXPECT_GE(polls, headless::HeadlessHost::PATIENCE - 1);
    EXPECT_LT(polls, headless::HeadlessHost::PATIENCE + 2);
    EXPECT_EQ(pc::lo(call(0x21, 0x0800).ax), 'A');
}

TEST(script, a_program_polling_forever_after_the_end_is_stopped) {
    headless::Options options;
    // A low limit, so that the endless loop below is stopped quickly.
    options.stuck_polls = 1000;
    // The block runs in a child process, and its death leaves the other tests alone. The loop has
    // no exit of its own, so only the host can end it, with this text on stderr.
    EXPECT_DEATH(
        {
            headless::HeadlessPC pc(options);
            for (;;)
                call(0x21, 0x0B00);
        },
        "still polls for input");
}

TEST(headless_pc, attaches_to_the_dos_calls_for_its_lifetime) {
    {
        headless::HeadlessPC pc;
        EXPECT_EQ(dos::detail::attached, &pc.machine());
    }
    EXPECT_EQ(dos::detail::attached, nullptr);
}

TEST(headless_pc, no_mouse_option) {
    headless::Options options;
    options.mouse = false;
    headless::HeadlessPC pc(options);
    // Function 0 returns 0 in AX when there is no mouse driver.
    EXPECT_EQ(call(0x33, 0).ax, 0);
}

// --- Pictures ---

struct PngSize {
    uint32_t width = 0, height = 0;
};
PngSize png_size(const std::string& path) {
    png_image image{};
    // libpng refuses an image whose version field is not set first.
    image.version = PNG_IMAGE_VERSION;
    PngSize size;
    if (png_image_begin_read_from_file(&image, path.c_str()) != 0) {
        size = {image.width, image.height};
    }
    // Only the header was read, so libpng still holds its reading state and it has to be released
    // here. An unreadable file leaves the size at 0 by 0.
    png_image_free(&image);
    return size;
}

// The pixels of a PNG file as 0xRRGGBB; empty when it cannot be read.
std::vector<uint32_t> png_pixels(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    if (png_image_begin_read_from_file(&image, path.c_str()) != 0) {
        // The format must be set before PNG_IMAGE_SIZE, which works out the buffer from it: 3
        // bytes a pixel, so 640 by 480 takes 921600.
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0) {
            for (size_t i = 0; i + 2 < rgb.size(); i += 3)
                pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
        }
    }
    png_image_free(&image);
    return pixels;
}

TEST(screenshot, a_shot_step_saves_the_screen_as_it_is_at_that_point_of_the_script) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "headless_shot_step";
    std::filesystem::create_directories(dir);
    const std::string first = (dir / "first.png").string(), second = (dir / "second.png").string();
    headless::HeadlessPC pc;
    call(0x10, 0x0012);
    call(0x33, 0);
    call(0x33, 1);
    ASSERT_TRUE(
        pc.queue_script("move 100 50\nshot " + first + "\nmove 300 200\nshot " + second + "\n"));
    // The steps run only as the program polls, so this loop is what makes both shots happen.
    while (pc.pending_input() != 0)
        call(0x21, 0x0B00);
    // What the screen showed at each shot: the arrow where the pointer was.
    const auto expected = [&](int x, int y) {
        // Nothing but the pointer changes on this screen, so moving it back recreates each shot.
        // Mode 12h is 4:3 already and the PNG has the frame's own pixels; the mask drops the top
        // byte, which the PNG reader does not return.
        pc.machine().mouse_move(x, y);
        std::vector<uint32_t> rgb;
        for (const uint32_t p : pc.frame(true).pixels)
            rgb.push_back(p & 0xFFFFFF);
        return rgb;
    };
    EXPECT_EQ(png_pixels(first), expected(100, 50));
    EXPECT_EQ(png_pixels(second), expected(300, 200));
    EXPECT_NE(png_pixels(first), png_pixels(second));
    std::filesystem::remove_all(dir);
}

TEST(screenshot, every_mode_is_saved_at_4_to_3) {
    struct Case {
        uint8_t mode;
        uint16_t native_w, native_h;
        uint32_t png_w, png_h;
    };
    // Sizes that are not 4:3 grow to 640 by 480; 800 by 600 and 1024 by 768 are 4:3 and stay.
    const Case cases[] = {{0x10, 640, 350, 640, 480},  {0x12, 640, 480, 640, 480},
                          {0x13, 320, 200, 640, 480},  {0x5B, 800, 600, 800, 600},
                          {0x5C, 640, 400, 640, 480},  {0x5D, 640, 480, 640, 480},
                          {0x5F, 1024, 768, 1024, 768}};
    const char* env = std::getenv("TEST_OUTPUT_DIR");
    const std::filesystem::path dir = env != nullptr ? env : ".";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        headless::HeadlessPC pc;
        call(0x10, c.mode);
        const pc::Frame f = pc.frame();
        EXPECT_EQ(f.width, c.native_w);
        EXPECT_EQ(f.height, c.native_h);
        const std::string path = (dir / ("headless_screenshot_" + std::to_string(c.mode) + ".png"));
        ASSERT_TRUE(pc.screenshot(path));
        const PngSize size = png_size(path);
        EXPECT_EQ(size.width, c.png_w) << int(c.mode);
        EXPECT_EQ(size.height, c.png_h) << int(c.mode);
        std::filesystem::remove(path);
    }
    // No graphics mode is set on this machine, and a screenshot of it must be refused.
    headless::HeadlessPC text;
    EXPECT_FALSE(text.screenshot((dir / "text.png").string()));
}

TEST(screenshot, stretching_is_nearest_neighbour) {
    headless::HeadlessPC pc;
    call(0x10, 0x0013);
    dos::pokeb(0xA000, 199 * 320 + 319, 15);  // bottom-right pixel white
    dos::pokeb(0xA000, 0, 4);                 // top-left red
    const pc::Frame f = headless::to_four_by_three(pc.frame());
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    const uint32_t white = f.pixels[479 * 640 + 639];
    const uint32_t red = f.pixels[0];
    EXPECT_EQ(white, 0xFFFFFFFFu);
    // Source row is y * 200 / 480 rounded down: 478 gives 199, but 477 gives 198. Columns double,
    // so 638 and 639 come from 319 and 637 from 318.
    EXPECT_EQ(f.pixels[478 * 640 + 638], white);  // 200 lines become 480: 2.4 each
    EXPECT_NE(f.pixels[477 * 640 + 639], white);
    EXPECT_NE(f.pixels[479 * 640 + 637], white);
    EXPECT_EQ(f.pixels[1 * 640 + 1], red);
    EXPECT_NE(f.pixels[0 * 640 + 2], red);
    EXPECT_EQ(red & 0xFFFFFF, 0xAA0000u);
}

TEST(screenshot, the_cursor_is_drawn_over_the_picture_only) {
    headless::HeadlessPC pc;
    call(0x10, 0x0012);
    call(0x33, 0);
    call(0x33, 1);
    const pc::Frame plain = pc.frame(false);
    const pc::Frame with = pc.frame(true);
    EXPECT_NE(headless::frame_hash(plain), headless::frame_hash(with));
    // The mouse reset centres the pointer at 320,240, so this is one pixel right of and below the
    // tip.
    EXPECT_EQ(with.pixels[241 * 640 + 321], 0xFFFFFFFFu);  // the arrow's white inside
    // Drawing the cursor into a frame must leave the video memory as it was.
    EXPECT_EQ(headless::frame_hash(plain), headless::frame_hash(pc.frame(false)));
    call(0x33, 2);
    EXPECT_EQ(headless::frame_hash(plain), headless::frame_hash(pc.frame(true)));
}

TEST(screenshot, test_pictures_go_to_the_test_output_folder) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "headless_tests_output" / "nested";
    // Removed first, so that saving the picture has to create both folder levels.
    std::filesystem::remove_all(dir.parent_path());
    setenv("TEST_OUTPUT_DIR", dir.c_str(), 1);
    headless::HeadlessPC pc;
    call(0x10, 0x0012);
    const std::string path = headless::save_test_picture(pc.frame(), "picture");
    EXPECT_EQ(path, (dir / "picture.png").string());
    EXPECT_EQ(png_size(path).width, 640u);
    std::filesystem::remove_all(dir.parent_path());
    // The variable is shared by the whole process, and the test of every mode reads it too.
    unsetenv("TEST_OUTPUT_DIR");
}

TEST(frame_hash, depends_on_pixels_and_size) {
    // a and b hold the same pixels in different shapes, so the size must enter the hash; c differs
    // from a in one pixel.
    pc::Frame a{2, 1, {1, 2}}, b{1, 2, {1, 2}}, c{2, 1, {1, 3}};
    EXPECT_NE(headless::frame_hash(a), headless::frame_hash(b));
    EXPECT_NE(headless::frame_hash(a), headless::frame_hash(c));
    EXPECT_EQ(headless::frame_hash(a), headless::frame_hash(pc::Frame{2, 1, {1, 2}}));
}

}  // namespace
