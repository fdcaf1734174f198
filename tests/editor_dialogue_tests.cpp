// The editor's dialogue around the font, driven as a user would: failed
// saves that ask again, the window's close button and Ctrl-C at every
// stage, files that are no fonts, names of every kind, a full glyph, and the
// command line. Each session checks what the terminal says, the exit status,
// the screen where it matters, and the bytes on disk, old or new, whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/console.h"
#include "editor/font_data.h"
#include "editor/font_file.h"
#include "editor/fontedit.h"
#include "tests/editor_session.h"
#include "tests/own_mounts.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The stroke of drag(1, 2, 5, 6) as the file stores it: A = (5, 6), B = (1, 2)
// in rows, y counted upward: A = (5, 1), B = (1, 5).
constexpr uint16_t DRAGGED_WORD = 0x5115;

// The keys are character codes: 110 is "n" to the question whether to edit an existing font, and
// 27 is Escape, which ends editing. The script stops at the question whether to save.
const std::string EDIT = "key 110\n" + drag(1, 2, 5, 6) + "key 27\n";  // new font, one stroke
// 121 is "y". The script stops at the prompt for the file name, so a test appends the name it
// wants typed, or the event that ends the session there.
const std::string SAVE = EDIT + "key 121\n";                           // ... and yes, save it

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The sizes are compared too, since the same run of pixels could be cut into rows of another
// length.
bool same_picture(const pc::Frame& a, const pc::Frame& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// A font file holding exactly the dragged stroke, whole.
void expect_dragged_font(const std::string& path) {
    // A bad size returns from this helper alone, not from the calling test, and keeps the loop
    // below from indexing a file of the wrong length. 6144 is 128 glyphs of 24 strokes of 2 bytes.
    const std::vector<unsigned char> bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 6144u) << path;
    // The low byte comes first in the file, so 0x5115 stands there as 0x15 (point A: y 1, x 5) and
    // 0x51 (point B: y 5, x 1).
    EXPECT_EQ(word_at(bytes, 0, 0), DRAGGED_WORD);
    // Bytes 0 and 1 are the stroke, and an unused slot is 0xFF throughout. ASSERT stops at the
    // first wrong byte instead of reporting thousands.
    for (size_t i = 2; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0xFF) << path << " byte " << i;
}

// Script lines that type a name, a NUL character standing for "\0" in it.
std::string type_name(const std::string& name) {
    std::string script;
    size_t from = 0;
    // Cuts the name at each NUL, which a text line cannot carry. A name of "out", NUL, "x.fnt"
    // becomes "text out", "ext 3", "text x.fnt" and the closing "key 13".
    for (size_t at = name.find('\0'); at != std::string::npos; at = name.find('\0', from)) {
        // Two NULs in a row, or one at the start, leave nothing between them, and then no empty
        // text line is written.
        if (at > from) script += "text " + name.substr(from, at - from) + "\n";
        script += "ext 3\n";
        from = at + 1;
    }
    // The rest after the last NUL, or the whole name if it holds none. Other control characters go
    // through inside the text line unchanged.
    if (from < name.size()) script += "text " + name.substr(from) + "\n";
    return script + "key 13\n";
}

// --- Failed saves ---

struct FailedSave {
    // Labels the case in the trace of a failed check.
    const char* what;
    std::string name;    // typed at the prompt
    std::string shown;   // as the terminal line gives it
    std::string reason;  // the system's words, or ours
    bool write_error;    // "File Write error" rather than "Could not open file"
};

// Builds the cases and also makes the pipe one of them needs, so the caller finds "pipe" in its
// folder afterwards. The pipe is never opened for reading, which is what makes saving to it fail.
std::vector<FailedSave> failed_saves(const TempFolder& dir) {
    const std::string pipe = dir.path("pipe");
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // one.
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string long_name(NAME_LIMIT + 1, 'a');
    // The NUL is added as a string of length 1. Inside a literal it would end the text there and
    // "x.fnt" would be lost.
    const std::string nul = dir.path("out") + std::string(1, '\0') + "x.fnt";
    // Name and shown differ just for the NUL, which is shown as ^@. /dev/full can be opened but
    // refuses the data, so it is the one case that reaches the write error.
    return {
        {"a missing folder", dir.path("no/such.fnt"), dir.path("no/such.fnt"),
         "No such file or directory", false},
        {"a folder", dir.root().string(), dir.root().string(), "Is a directory", false},
        {"a NUL typed in the name", nul, dir.path("out") + "^@x.fnt",
         "a file name may not hold control characters", false},
        {"past the path limit", long_name, long_name, "File name too long", false},
        {"a pipe nobody reads", pipe, pipe, "nobody is reading from it", false},
        {"a full device", "/dev/full", "/dev/full", "No space left on device", true},
    };
}

// Each session fails once, takes a key to leave the message, and then saves under a good name. The
// three pictures are the first prompt, the failure's message and the prompt asked again.
TEST(failed_save, is_shown_then_the_same_prompt_asks_again_and_the_next_name_saves) {
    TempFolder dir("dialogue");
    const ScreenText text;
    for (const FailedSave& c : failed_saves(dir)) {
        SCOPED_TRACE(c.what);
        const std::string good = dir.path("good.fnt");
        // Every round saves to the same path, so the file of the round before must go, or it would
        // pass for this round's.
        fs::remove(good);
        // SAVE ends at the prompt, so the first snapshot shows it before anything is typed. Key 32
        // answers "Press a Key", and the good name then goes to the second prompt.
        const Session s = run_session(SAVE + "snapshot\n" + type_name(c.name) +
                                      "snapshot\nkey 32\nsnapshot\n" + type_line(good));
        EXPECT_EQ(s.status, 0) << s.output;
        expect_dragged_font(good);
        EXPECT_TRUE(
            contains(s.output, "fontedit: could not save to " + c.shown + ": " + c.reason + "\n"))
            << s.output.substr(0, 400);
        // The pictures are indexed below, so a session that ended early has to stop the test here.
        ASSERT_EQ(s.pictures.size(), 3u);
        // The text cells are 8 by 16 pixels, so column 56 of row 27 starts at pixel (448, 432),
        // where the write error is looked for below. The underscore is the cursor.
        EXPECT_TRUE(text.typed(s.pictures[0], 56, 27, "_")) << "an empty field after the prompt";
        if (c.write_error) {
            EXPECT_TRUE(text.drawn(s.pictures[1], 448, 432, "File Write error"));
            EXPECT_TRUE(text.drawn(s.pictures[1], 80, 464, "Press a Key"));
        } else {
            EXPECT_TRUE(text.drawn(s.pictures[1], 80, 464, "Could not open file, Press a Key"));
        }
        // Comparing whole pictures also catches leftovers of the message or of the long name
        // anywhere on the screen, which looking for the prompt's text would miss.
        EXPECT_TRUE(same_picture(s.pictures[2], s.pictures[0]))
            << "the retry prompt is the first prompt again, the failed try cleared; pictures in "
            << headless::save_test_picture(s.pictures[0], "retry_first") << " and "
            << headless::save_test_picture(s.pictures[2], "retry_again");
    }
    // good.fnt is left from the last round and the pipe was made by failed_saves, so any further
    // name would come from a refused save.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"good.fnt", "pipe"}))
        << "nothing made under a name that was refused";
}

// In four cases key 32 first leaves the failure's message and the session ends at the second
// prompt. In the last two it ends while the message still waits for its key.
TEST(failed_save, the_retry_ends_without_saving_by_enter_close_ctrl_c_or_the_end_of_input) {
    TempFolder dir("dialogue");
    const std::string name = dir.path("no/such.fnt");
    // Every expected line carries this text: bare after Enter alone, and as the "last try" when
    // something else ended the session, so the first failure is not lost.
    const std::string tried = name + ": No such file or directory";
    const struct {
        const char* what;
        std::string after;  // after the failure's message
        // 130 is the shell's usual status for a process ended by Ctrl-C, 128 plus signal 2.
        int status;
        std::string line;
    } cases[] = {
        {"Enter alone", "key 32\nkey 13\n", 1, "the font was not saved: " + tried},
        {"the end of input", "key 32\nend\n", 1,
         "the font was not saved: input ended (last try: " + tried + ")"},
        {"the window closed", "key 32\nclose\n", 1,
         "the font was not saved: the window was closed (last try: " + tried + ")"},
        {"Ctrl-C", "key 32\nsignal 2\n", 130,
         "the font was not saved: interrupted (last try: " + tried + ")"},
        {"the window closed at the key", "close\n", 1,
         "the font was not saved: the window was closed (last try: " + tried + ")"},
        {"Ctrl-C at the key", "signal 2\n", 130,
         "the font was not saved: interrupted (last try: " + tried + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Session s = run_session(SAVE + type_line(name) + c.after);
        EXPECT_EQ(s.status, c.status);
        EXPECT_TRUE(contains(s.output, "fontedit: " + c.line + "\n")) << s.output;
    }
    // The missing folder "no" must not have been created to make room for the file.
    EXPECT_TRUE(dir.names().empty());
}

TEST(failed_save, a_name_offered_is_offered_once_and_enter_alone_then_gives_up) {
    TempFolder dir("dialogue");
    const ScreenText text;
    // The current folder belongs to the whole process, and other tests look for files in it, so it
    // is put back after the session.
    const fs::path saved_cwd = fs::current_path();
    fs::current_path(dir.root());
    // A pipe as FILE: read from the test's writer at the start, and without a
    // reader when the font is to be saved there.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    // The reader has to come first: opening a pipe for writing without waiting fails while nobody
    // has it open for reading.
    const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
    const int writer = ::open("pipe", O_WRONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    // An empty font, with 0xFF in all its slots. At 6144 bytes it fits into the pipe's buffer in
    // one write.
    const std::vector<unsigned char> font(6144, 0xFF);
    // The bytes stay in the pipe after the reader is closed, because the writer stays open until
    // the session is over. The editor can therefore load them, yet finds no reader when it saves.
    ASSERT_EQ(::write(writer, font.data(), font.size()), 6144);
    ::close(reader);
    // A session given a FILE is not asked whether to load one, so the script starts with the
    // stroke rather than with key 110.
    EditorArguments arguments;
    arguments.file = "pipe";
    // The first Enter accepts the offered name and fails, key 32 leaves the message, and the
    // second Enter meets an empty field, which gives up.
    const Session s = run_session(
        drag(1, 2, 5, 6) + "key 27\nkey 121\nsnapshot\nkey 13\nkey 32\n" + "snapshot\nkey 13\n",
        arguments);
    ::close(writer);
    fs::current_path(saved_cwd);
    EXPECT_EQ(s.status, 1);
    EXPECT_TRUE(
        contains(s.output, "fontedit: the font was not saved: pipe: nobody is reading from it\n"))
        << s.output;
    ASSERT_EQ(s.pictures.size(), 2u);
    EXPECT_TRUE(text.typed(s.pictures[0], 56, 27, "pipe_")) << "the prompt shows the name";
    EXPECT_TRUE(text.typed(s.pictures[1], 56, 27, "_")) << "the retry offers nothing";
    // Starts one cell after the cursor at column 56 and covers the pixels of row 27, 432 to 447,
    // so that no letter of the old "pipe_" may remain.
    EXPECT_TRUE(ScreenText::blank(s.pictures[1], 8 * 57, 432, 630, 447));
}

// --- Full and read-only file systems, in a mount namespace of the test's own ---

// A session run in the child: what it said and how it ended, left in files
// outside the child's mounts for the test to read.
int record_session(const TempFolder& dir, const std::string& script) {
    // The 0 returned says that the session was run, not that it went well. Its own status goes to
    // a file, which keeps it apart from the codes that tell whether the mounts worked.
    const Session s = run_session(script);
    std::ofstream(dir.path("status")) << s.status;
    std::ofstream(dir.path("output")) << s.output;
    return 0;
}

// Lets the recorded status, output and names be compared with string literals.
std::string file_text(const std::string& path) {
    const std::vector<uint8_t> bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

TEST(failed_save, a_full_disk_keeps_the_old_file_whole_and_the_next_name_saves) {
    TempFolder dir("dialogue");
    const std::string disk = dir.path("disk"), target = disk + "/keep.fnt";
    fs::create_directory(disk);
    const std::vector<unsigned char> old(6144, 0x11);
    // The code in the braces runs with mounts the test outside cannot see, so whatever is to be
    // checked on the small disk has to be copied out to dir before it returns.
    const int code = in_own_mounts([&] {
        // Three pages: the old file takes two, its replacement finds one.
        if (::mount("none", disk.c_str(), "tmpfs", 0, "size=12k") != 0) return NO_OWN_MOUNTS;
        // Written after the mount, which hides what the folder held before.
        write_file(target, old);
        // The first name lies on the full disk, the second outside it in dir, where there is room
        // and where the test can read the result.
        record_session(dir,
                       SAVE + type_line(target) + "key 32\n" + type_line(dir.path("else.fnt")));
        // The copy must be taken here, since the disk is gone for the test once the mounts are.
        write_file(dir.path("after"), read_file(target));
        // The listing shows whether a partly written replacement was left beside the old file.
        std::ofstream names(dir.path("names"));
        for (const auto& e : fs::directory_iterator(disk))
            names << e.path().filename().string() << "\n";
        return 0;
    });
    // Without the right to make mounts the case cannot be set up, so it counts as skipped and not
    // as failed.
    if (code == -1) GTEST_SKIP() << "no mount namespace here (not root, no user namespaces)";
    ASSERT_EQ(code, 0);
    EXPECT_EQ(file_text(dir.path("status")), "0") << file_text(dir.path("output"));
    EXPECT_TRUE(contains(file_text(dir.path("output")),
                         "fontedit: could not save to " + target + ": No space left on device\n"))
        << file_text(dir.path("output"));
    EXPECT_EQ(read_file(dir.path("after")), old) << "the old file, whole";
    EXPECT_EQ(file_text(dir.path("names")), "keep.fnt\n") << "no part of the new one left";
    expect_dragged_font(dir.path("else.fnt"));
}

// Two names are refused in turn, one of a file that exists and one of a new file. The closing line
// must give the reason for the second, as the last one tried.
TEST(failed_save, a_read_only_file_system_is_refused_and_giving_up_says_why) {
    TempFolder dir("dialogue");
    const std::string ro = dir.path("ro"), target = ro + "/keep.fnt";
    fs::create_directory(ro);
    const std::vector<unsigned char> old(6144, 0x22);
    // Written before the mount, while the folder still takes files.
    write_file(target, old);
    const int code = in_own_mounts([&] {
        if (!mount_read_only(ro.c_str())) return NO_OWN_MOUNTS;
        // The second key 32 leaves the second message, and Enter on the empty field then gives up,
        // hence status 1.
        return record_session(dir, SAVE + type_line(target) + "key 32\n" +
                                       type_line(ro + "/new.fnt") + "key 32\nkey 13\n");
    });
    if (code == -1) GTEST_SKIP() << "no mount namespace here (not root, no user namespaces)";
    ASSERT_EQ(code, 0);
    const std::string output = file_text(dir.path("output"));
    EXPECT_EQ(file_text(dir.path("status")), "1") << output;
    EXPECT_TRUE(
        contains(output, "fontedit: could not save to " + target + ": Read-only file system\n"))
        << output;
    EXPECT_TRUE(contains(
        output, "fontedit: the font was not saved: " + ro + "/new.fnt: Read-only file system\n"))
        << output;
    EXPECT_EQ(read_file(target), old);
    // output and status are the records of the session, and ro is the folder made above.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"output", "ro", "status"}));
    EXPECT_EQ(fs::directory_iterator(ro)->path().filename(), "keep.fnt");
}

TEST(failed_save, a_folder_that_takes_no_new_file_gets_the_font_written_in_place) {
    // Only the file itself may be written: a read-only folder, with the file
    // mounted writable from elsewhere.
    TempFolder dir("dialogue");
    // source lies outside the read-only folder and is mounted over target, so writing to target
    // changes the bytes of source.
    const std::string ro = dir.path("ro"), target = ro + "/keep.fnt", source = dir.path("source");
    fs::create_directory(ro);
    write_file(target, std::vector<unsigned char>(6144, 0x33));
    write_file(source, std::vector<unsigned char>(6144, 0x33));
    const int code = in_own_mounts([&] {
        // The folder is made read-only first and the writable file is laid on it afterwards. No
        // new file can then be made beside target to replace it, but target itself can be opened
        // and written.
        if (!mount_read_only(ro.c_str()) ||
            ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return NO_OWN_MOUNTS;
        }
        return record_session(dir, SAVE + type_line(target));
    });
    if (code == -1) GTEST_SKIP() << "no mount namespace here (not root, no user namespaces)";
    ASSERT_EQ(code, 0);
    EXPECT_EQ(file_text(dir.path("status")), "0") << file_text(dir.path("output"));
    // Outside the mounts target is still the file beneath, so the new font has to be looked for in
    // source.
    expect_dragged_font(source);
}

// --- Ending at each stage: the close button, Ctrl-C, the end of input ---

TEST(session_end, while_editing_close_and_ctrl_c_ask_to_finish_as_escape_does) {
    TempFolder dir("dialogue");
    const std::string saved = dir.path("saved.fnt");
    // EDIT without its Escape: the request under test takes the place of that key.
    const std::string edit = "key 110\n" + drag(1, 2, 5, 6);
    for (const char* request : {"close\n", "signal 2\n"}) {
        SCOPED_TRACE(request);
        fs::remove(saved);
        // Key 121 answers the save question. If the request ended the session at once instead of
        // asking, no file would be written.
        const Session s = run_session(edit + request + "key 121\n" + type_line(saved));
        EXPECT_EQ(s.status, 0) << s.output;
        expect_dragged_font(saved);
        EXPECT_FALSE(contains(s.output, "not saved"));
    }
}

TEST(session_end, at_every_question_ends_without_saving_and_says_why) {
    TempFolder dir("dialogue");
    // A name typed but not entered. The check for an empty folder at the end would show it if
    // ending the session took it as an answer.
    const std::string partly = "text " + dir.path("part") + "\n";
    const struct {
        const char* stage;
        std::string before;
        bool editing;  // editing had begun
    } stages[] = {
        {"the load question", "", false},
        {"the load prompt", "key 121\n" + partly, false},
        {"the save question", EDIT, true},
        {"the save prompt", SAVE + partly, true},
    };
    // Each ending is tried at each stage, except for the close button while no window is open.
    // Only Ctrl-C gives 130; the other two give 1.
    const struct {
        const char* step;
        int status;
        const char* said;
    } endings[] = {
        {"close\n", 1, "the window was closed"},
        {"signal 2\n", 130, "interrupted"},
        {"end\n", 1, "input ended"},
    };
    for (const auto& stage : stages) {
        for (const auto& end : endings) {
            SCOPED_TRACE(std::string(stage.stage) + ", " + end.step);
            if (!stage.editing && std::strcmp(end.step, "close\n") == 0) continue;  // no window yet
            const Session s = run_session(stage.before + end.step);
            EXPECT_EQ(s.status, end.status);
            // Once editing has begun there is a font to lose, and the line says it was not saved.
            // Before that it says that editing never began.
            const std::string line =
                stage.editing ? std::string("fontedit: the font was not saved: ") + end.said + "\n"
                              : std::string("fontedit: ") + end.said + " before editing began\n";
            EXPECT_TRUE(contains(s.output, line)) << s.output;
        }
    }
    EXPECT_TRUE(dir.names().empty()) << "nothing written";
}

TEST(session_end, two_ctrl_c_while_editing_are_escape_then_the_end) {
    // The first Ctrl-C leads to the save question, as Escape would, and the second arrives at that
    // question and ends the session without saving.
    const Session s = run_session("key 110\n" + drag(0, 0, 1, 1) + "signal 2\nsignal 2\n");
    EXPECT_EQ(s.status, 130);
    EXPECT_TRUE(contains(s.output, "fontedit: the font was not saved: interrupted\n")) << s.output;
}

TEST(session_end, the_no_mouse_wait_ends_by_ctrl_c_or_the_close_button_too) {
    headless::Options no_mouse;
    // Without a mouse the session waits after the first answer instead of editing. Just the status
    // is checked here, 130 for Ctrl-C and 1 for the close button.
    no_mouse.mouse = false;
    EXPECT_EQ(run_session("key 110\nsignal 2\n", {}, no_mouse).status, 130);
    EXPECT_EQ(run_session("key 110\nclose\n", {}, no_mouse).status, 1);
}

// --- Files that are no fonts, or odd ones ---

TEST(loading, sizes_other_than_6144_bytes_are_told_and_load_as_always) {
    TempFolder dir("dialogue");
    const struct {
        size_t size;
        // A part of the warning, long enough to tell the cases apart. 4096 is 256 times 16 and
        // 3584 is 256 times 14, which is why those two are called bitmap fonts.
        const char* told;  // nullptr: nothing
    } cases[] = {
        {6144, nullptr},
        {4096,
         "holds 4,096 bytes, not the 6,144 of an FNT file (128 glyphs of 24 two-byte "
         "strokes); it is most likely a bitmap font (256 glyphs of 8 x 16 pixels)\n"},
        {3584, "it is most likely a bitmap font (256 glyphs of 8 x 14 pixels)\n"},
        {100,
         "holds 100 bytes, not the 6,144 of an FNT file (128 glyphs of 24 two-byte "
         "strokes); the glyphs past its end are empty\n"},
        {0, "holds 0 bytes"},
        {10000,
         "holds 10,000 bytes, not the 6,144 of an FNT file (128 glyphs of 24 two-byte "
         "strokes); the bytes after the first 6,144 are ignored\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<unsigned char> bytes(c.size, 0xFF);
        // Puts the word 0x1551 in glyph 0, slot 0, low byte first. The empty file has no room for
        // it.
        if (c.size >= 2) bytes[0] = 0x51, bytes[1] = 0x15;
        const std::string in = dir.path("in.fnt"), out = dir.path("out.fnt");
        write_file(in, bytes);
        const Session s =
            run_session("key 121\n" + type_line(in) + "key 27\nkey 121\n" + type_line(out));
        EXPECT_EQ(s.status, 0) << s.output;
        if (c.told == nullptr) {
            EXPECT_FALSE(contains(s.output, "warning")) << s.output;
        } else {
            EXPECT_TRUE(contains(s.output, c.told)) << s.output;
            // Checks the start of the warning with the file's name, which the texts in the table
            // leave out.
            EXPECT_TRUE(contains(s.output, "fontedit: warning: " + in + " holds ")) << s.output;
        }
        const std::vector<unsigned char> saved = read_file(out);
        ASSERT_EQ(saved.size(), 6144u);
        // The stroke survives in all sizes but 0, where the slot comes out empty as 0xFFFF. Slot 1
        // is empty in each case, whether read as 0xFF or filled in past the end.
        EXPECT_EQ(word_at(saved, 0, 0), c.size >= 2 ? 0x1551 : 0xFFFF);
        EXPECT_EQ(word_at(saved, 0, 1), 0xFFFF);
    }
}

TEST(loading, strokes_off_the_grid_are_counted_with_their_first_glyphs_and_kept) {
    TempFolder dir("dialogue");
    std::vector<unsigned char> bytes(6144, 0xFF);
    // A glyph takes 48 bytes, 24 slots of 2, with the low byte first: glyph 3, slot 2 is at bytes
    // 148 and 149.
    auto put = [&](size_t glyph, size_t slot, uint16_t file_word) {
        bytes[48 * glyph + 2 * slot] = static_cast<unsigned char>(file_word);
        bytes[48 * glyph + 2 * slot + 1] = static_cast<unsigned char>(file_word >> 8);
    };
    // In the file's words: x 8 in point A, y 9 (a row of -2) in point B, and
    // so on; 0x1551 is on the grid. 0x8F8F reads as STROKE_END.
    put(3, 0, 0x1558);
    // On the grid, so it must not add to the count between its two neighbours.
    put(3, 1, 0x1551);
    // The top digit is the y of point B: 9 counted upward is row 7 - 9 = -2.
    put(3, 2, 0x9551);
    // The low byte 0xA1 puts point A at x 1, y 10, which is row -3. These six strokes and the two
    // of glyph 3 make the 8 of the warning; five glyphs are named, and 69 and 70 are the "2 more".
    for (size_t g = 65; g <= 70; ++g)
        put(g, 0, 0x15A1);
    put(71, 0, 0x8F8F);  // the end of glyph 71: what follows is no stroke
    put(71, 1, 0x1558);
    const std::string in = dir.path("in.fnt"), out = dir.path("out.fnt");
    write_file(in, bytes);
    const Session s =
        run_session("key 121\n" + type_line(in) + "key 27\nkey 121\n" + type_line(out));
    EXPECT_EQ(s.status, 0);
    EXPECT_TRUE(contains(s.output, "fontedit: warning: " + in +
                                       ": 8 strokes have points off the 8 x 8 grid, in glyphs 3, "
                                       "65, 66, 67, 68 and 2 more; they are kept as they are\n"))
        << s.output;
    std::vector<unsigned char> expected = bytes;
    // The end marker is saved in its usual form, 0xFFFF. The word after it, 0x1558, is not counted
    // as a stroke but is still expected back unchanged.
    expected[48 * 71] = expected[48 * 71 + 1] = 0xFF;  // 0x8F8F was read as STROKE_END
    EXPECT_EQ(read_file(out), expected);
}

// Unlike a failed save, a failed load does not ask again: the session ends with status 1.
TEST(loading, what_is_no_regular_file_is_refused_like_a_missing_one) {
    TempFolder dir("dialogue");
    const std::string pipe = dir.path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string name;
        const char* reason;
    } cases[] = {
        {dir.path("missing.fnt"), "No such file or directory"},
        {dir.root().string(), "Is a directory"},
        {"/dev/null", "not a regular file (a device)"},
        {pipe, "nobody is writing to it"},
    };
    // The pipe has no writer, and the session must say so rather than wait for one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Session s = run_session("key 121\n" + type_line(c.name));
        EXPECT_EQ(s.status, 1);
        EXPECT_TRUE(contains(s.output, "Enter FNT file name: could not open file\nfontedit: " +
                                           c.name + ": " + c.reason + "\n"))
            << s.output;
        EXPECT_FALSE(contains(s.output, "File read error"));
    }
}

TEST(loading, a_pipe_with_a_writer_is_read_to_its_end_or_to_6144_bytes) {
    TempFolder dir("dialogue");
    const std::string pipe = dir.path("pipe"), out = dir.path("out.fnt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::vector<unsigned char> font(6144, 0xFF);
    // Glyph 1 starts at byte 48, so its first stroke lies within the first 100 bytes and must
    // arrive in both rounds.
    font[48] = 0x51;  // glyph 1
    font[49] = 0x15;
    // With the writer still open the pipe never reports its end, so the loader has to stop by
    // itself at 6144 bytes. With the writer gone, the end comes after 100.
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "a whole font, the writer still there" : "100 bytes, writer gone");
        // The test holds a reader, so that its writer can open and fill the pipe.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        ASSERT_GE(writer, 0);
        const size_t size = whole ? font.size() : 100;
        ASSERT_EQ(::write(writer, font.data(), size), static_cast<ssize_t>(size));
        // Closed before the session, so that the loader meets the end of the input after the 100
        // bytes.
        if (!whole) ::close(writer);
        const Session s =
            run_session("key 121\n" + type_line(pipe) + "key 27\nkey 121\n" + type_line(out));
        if (whole) ::close(writer);
        ::close(reader);
        EXPECT_EQ(s.status, 0) << s.output;
        // The size warning must appear for the short input and be absent for the whole font.
        EXPECT_EQ(contains(s.output, "holds 100 bytes"), !whole) << s.output;
        const std::vector<unsigned char> saved = read_file(out);
        ASSERT_EQ(saved.size(), 6144u);
        EXPECT_EQ(word_at(saved, 1, 0), 0x1551);
    }
}

// The reader is held open through the session, and the font waits in the pipe's buffer until it is
// read here afterwards.
TEST(saving, a_pipe_with_a_reader_gets_the_font) {
    TempFolder dir("dialogue");
    const std::string pipe = dir.path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening for reading without waiting succeeds at once, though nobody has the pipe open for
    // writing yet.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Session s = run_session(SAVE + type_line(pipe));
    EXPECT_EQ(s.status, 0) << s.output;
    // Larger than a font, so that surplus bytes would show as a count above 6144.
    std::vector<unsigned char> got(7000);
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    ASSERT_EQ(n, 6144);
    EXPECT_EQ(word_at(got, 0, 0), DRAGGED_WORD);
}

// --- Names ---

TEST(names, are_taken_whole_past_80_characters_and_with_blanks) {
    TempFolder dir("dialogue");
    // Each part of the path stays below the usual 255-byte limit for one name, while the whole
    // runs well past 200 characters.
    const std::string deep = dir.path(std::string(100, 'd') + "/" + std::string(100, 'e'));
    fs::create_directories(deep);
    const struct {
        std::string load, save;
    } cases[] = {
        {deep + "/" + std::string(200, 'f') + ".fnt", deep + "/" + std::string(150, 's')},
        {dir.path("my font.fnt"), dir.path("my font, saved.fnt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.load);
        std::vector<unsigned char> bytes(6144, 0xFF);
        bytes[0] = 0x51;
        bytes[1] = 0x15;
        write_file(c.load, bytes);
        const Session s =
            run_session("key 121\n" + type_line(c.load) + "key 27\nkey 121\n" + type_line(c.save));
        EXPECT_EQ(s.status, 0) << s.output;
        // Nothing was edited, so the saved file must match the loaded one byte for byte. A
        // shortened name would have led to another path.
        EXPECT_EQ(read_file(c.save), bytes);
    }
}

TEST(names, with_control_characters_are_refused_on_loading) {
    // sdflt.fnt is in the current folder: a name cut at its NUL would open it.
    ASSERT_TRUE(fs::exists("sdflt.fnt"));
    // The shown form is a caret and the character 64 places higher: 0 gives ^@, 1 gives ^A and 27
    // gives ^[.
    const struct {
        std::string typed;
        std::string shown;
    } cases[] = {
        {"sdflt" + std::string(1, '\0') + ".fnt", "sdflt^@.fnt"},
        {"sdflt\x01.fnt", "sdflt^A.fnt"},
        {"sdflt\x1b.fnt", "sdflt^[.fnt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const Session s = run_session("key 121\n" + type_name(c.typed));
        EXPECT_EQ(s.status, 1);
        EXPECT_TRUE(
            contains(s.output, "Enter FNT file name: could not open file\nfontedit: " + c.shown +
                                   ": a file name may not hold control characters\n"))
            << s.output;
        // The echo is what the terminal receives while the name is typed. The carriage return and
        // line feed come from Enter.
        EXPECT_EQ(s.echo, c.shown + "\r\n") << "the terminal sees no control character";
    }
}

TEST(names, a_control_character_erased_before_enter_is_gone) {
    TempFolder dir("dialogue");
    // Backspace takes the ^A back; Ctrl-U takes a whole mistyped line.
    const Session s = run_session(SAVE + "text wrong\nkey 21\ntext " + dir.path("x") +
                                  "\nkey 1\nkey 8\ntext .fnt\nkey 13\n");
    EXPECT_EQ(s.status, 0) << s.output;
    expect_dragged_font(dir.path("x.fnt"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"x.fnt"});
}

TEST(names, refusal_of_a_name_depends_on_its_own_length_not_a_buffer) {
    // The limit is the system's: one byte under it is a name the system
    // looks up (and finds missing), one at it is too long to try.
    std::string under;
    // Builds a path of parts one letter long, so that the length of the whole is tested and not
    // the limit on a single part. If one byte is left over, resize fills it with "a", giving
    // exactly NAME_LIMIT bytes.
    while (under.size() + 2 <= NAME_LIMIT)
        under += "a/";
    under.resize(NAME_LIMIT, 'a');
    StrokeFont font{};
    EXPECT_EQ(read_font_file(under, font).refused, "No such file or directory");
    EXPECT_EQ(read_font_file(under + "a", font).refused, "File name too long");
    // An empty string means no objection to the name itself; the "No such file" above comes from
    // trying to open it.
    EXPECT_EQ(name_refusal(under), "");
    EXPECT_EQ(write_font_file(under + "a", font).reason, "File name too long");
}

// --- A full glyph ---

TEST(full_glyph, a_25th_stroke_is_refused_with_a_message_cleared_by_the_next_action) {
    const ScreenText text;
    std::string strokes;
    // Draws strokes from 24 different starting points, eight in each of rows 0 to 2, to the next
    // column four rows down. The column wraps, so stroke 7 runs from (7, 0) to (0, 4) and the ends
    // stay on the grid.
    for (int i = 0; i < GLYPH_SLOTS; ++i)
        strokes += drag(i % 8, i / 8, (i % 8 + 1) % 8, i / 8 + 4);
    // A click away from the controls, as the next action that should clear the message and change
    // nothing else.
    const std::string background_press = "move 250 300\npress left\nrelease left\n";
    // The pictures show the full glyph, the refused 25th stroke and the state after the click. Key
    // 110 then declines to save, which ends with status 0, unlike an interrupted session.
    const Session s =
        run_session("key 110\n" + select_glyph(9) + strokes + "snapshot\n" + drag(0, 7, 7, 7) +
                    "snapshot\n" + background_press + "snapshot\nkey 27\nkey 110\n");
    EXPECT_EQ(s.status, 0);
    ASSERT_EQ(s.pictures.size(), 3u);
    EXPECT_TRUE(ScreenText::blank(s.pictures[0], 20, 212, 300, 227));
    EXPECT_TRUE(text.drawn(s.pictures[1], 20, 212, "The glyph is full (24 strokes)"))
        << headless::save_test_picture(s.pictures[1], "full_glyph");
    EXPECT_TRUE(same_picture(s.pictures[2], s.pictures[0])) << "gone, and nothing else changed";
}

// --- The command line ---

TEST(start_up, a_file_named_is_opened_and_offered_as_the_name_to_save_to) {
    TempFolder dir("dialogue");
    const ScreenText text;
    // Working from inside the folder lets FILE be a short relative name, which the prompt must
    // offer just as it was given.
    const fs::path saved_cwd = fs::current_path();
    fs::current_path(dir.root());
    std::vector<unsigned char> bytes(6144, 0xFF);
    // Glyph 2 starts at byte 2 * 48 = 96. Its stroke shows later that the file was really loaded
    // and not replaced by a new font.
    bytes[96] = 0x51;  // glyph 2
    bytes[97] = 0x15;
    write_file("f.fnt", bytes);
    EditorArguments arguments;
    arguments.file = "f.fnt";
    // Enter alone at the prompt takes the offered name, so the font goes back to the file it came
    // from.
    const Session opened =
        run_session(drag(1, 2, 5, 6) + "key 27\nkey 121\nsnapshot\nkey 13\n", arguments);
    arguments.file = "new.fnt";
    const Session created = run_session(drag(1, 2, 5, 6) + "key 27\nkey 121\nkey 13\n", arguments);
    fs::current_path(saved_cwd);

    EXPECT_EQ(opened.status, 0) << opened.output;
    EXPECT_FALSE(contains(opened.output, "Do you want edit")) << "no first question";
    ASSERT_EQ(opened.pictures.size(), 1u);
    EXPECT_TRUE(text.typed(opened.pictures[0], 56, 27, "f.fnt_"));
    // The new stroke lands in slot 0 of glyph 0, low byte first, and the loaded stroke of glyph 2
    // stays beside it.
    std::vector<unsigned char> expected = bytes;
    expected[0] = DRAGGED_WORD & 0xFF;
    expected[1] = DRAGGED_WORD >> 8;
    EXPECT_EQ(read_file(dir.path("f.fnt")), expected);

    EXPECT_EQ(created.status, 0) << created.output;
    EXPECT_TRUE(contains(created.output,
                         "fontedit: new.fnt does not exist yet: a new font, to be saved there\n"))
        << created.output;
    expect_dragged_font(dir.path("new.fnt"));
}

TEST(start_up, a_file_named_that_cannot_be_read_ends_with_status_1) {
    TempFolder dir("dialogue");
    for (const std::string& name : {dir.path("no/such.fnt"), dir.root().string()}) {
        SCOPED_TRACE(name);
        EditorArguments arguments;
        arguments.file = name;
        // The script is empty because the session must end before it asks for anything.
        const Session s = run_session("", arguments);
        EXPECT_EQ(s.status, 1);
        // Finding the text at position 0 means that the output starts with it, with no question
        // before it.
        EXPECT_EQ(s.output.rfind("could not open file\nfontedit: " + name + ": ", 0), 0u)
            << s.output;
    }
}

TEST(start_up, arguments_are_a_file_help_or_version) {
    const struct {
        std::vector<std::string> args;
        // -1 means that the editor is to be started; any other value is the status to exit with.
        int status;
        const char* file;  // to run with; nullptr: none
        const char* out;   // the start of what stdout says
        const char* err;   // the start of what stderr says
    } cases[] = {
        {{}, -1, nullptr, "", ""},
        {{"font.fnt"}, -1, "font.fnt", "", ""},
        {{"--", "--help"}, -1, "--help", "", ""},
        {{"-"}, -1, "-", "", ""},
        {{"--help"}, 0, nullptr, "usage: fontedit [FILE]\n", ""},
        {{"-h"}, 0, nullptr, "usage: fontedit [FILE]\n", ""},
        {{"--version"}, 0, nullptr, "fontedit ", ""},
        {{"--verbose"}, 2, nullptr, "", "fontedit: unknown option --verbose\nusage:"},
        {{"a.fnt", "b.fnt"}, 2, nullptr, "", "fontedit: one FILE only\nusage:"},
    };
    // A lone "--" ends the options, so the "--help" after it is a file name, and "-" by itself is
    // one too.
    for (const auto& c : cases) {
        std::vector<std::string> words = {"fontedit"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        // The pointers lead into the strings of words, so they are taken after its last word is
        // in. Adding more could move the strings and leave the pointers stale.
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        EditorArguments parsed;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = read_arguments(static_cast<int>(argv.size()), argv.data(), parsed);
        // Both streams are given back before the checks, so that a failure's message is printed
        // and not captured.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(words.size() > 1 ? words[1] : "(none)");
        EXPECT_EQ(status, c.status);
        // Compares the start of the text alone, so an empty expected string fits any output. For
        // the cases that start the editor, the check at the end of the loop demands silence.
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
        EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
        if (c.status == -1) {
            EXPECT_EQ(parsed.file.has_value(), c.file != nullptr);
            // The second test keeps a missing file from being read after the check above has
            // already failed.
            if (c.file != nullptr && parsed.file) {
                EXPECT_EQ(*parsed.file, c.file);
            }
            EXPECT_EQ(out + err, "");
        }
    }
}

}  // namespace
