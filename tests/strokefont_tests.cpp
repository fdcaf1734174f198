// The strokefont, fnttext and psf2fnt programs as users run them: help,
// refusals with clear messages, outputs replaced only when complete, and
// their outputs read by real tools of other projects (librsvg's rsvg-convert,
// hp2xx, LinuxCNC's rs274) and compared with the library's own pictures.
//
// Tests of outside tools need them installed (scripts/quickstart.sh does, and
// sets STROKEFONT_REQUIRE_TOOLS so that a missing one fails); run elsewhere
// without them, such a test is skipped and says why.
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "tools/font.h"

namespace {

namespace fs = std::filesystem;

// A status of -1 remains only when the program was never started, as when no pipe could be made.
struct Outcome {
    int status = -1;  // exit status; 128 + n for a signal
    std::string out, err;
};

std::string text_of(const std::string& path) {
    const std::vector<uint8_t> b = read_file(path);
    return {b.begin(), b.end()};
}

void put_text(const std::string& path, const std::string& s) {
    write_file(path, std::vector<uint8_t>(s.begin(), s.end()));
}

// Runs a program (a path, or a name looked up in PATH) without a shell, its
// input from /dev/null, with at most `file_limit` bytes per file written
// (RLIMIT_FSIZE; -1: no limit), which makes writes fail for root as well.
// Its output and errors come through pipes, which the limit does not touch.
Outcome run(const std::vector<std::string>& args, long file_limit = -1) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // With no input to wait for, a program that reads its standard input gets end of file at
        // once and cannot hang the test.
        std::freopen("/dev/null", "rb", stdin);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // Descriptors 1 and 2 now hold the write ends, so the originals are closed before the
        // program starts and it inherits none of them.
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        // Set between fork and exec, the limit binds the child and not the test process. Both the
        // limit and an ignored signal stay in force across exec.
        if (file_limit >= 0) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
            rlimit lim{static_cast<rlim_t>(file_limit), static_cast<rlim_t>(file_limit)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        std::vector<char*> argv;
        // The pointers refer to the strings in `args`, which live until exec replaces the process.
        // The cast is there because execvp takes pointers to non-const char.
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when exec fails, for example because the program does not exist. _exit
        // leaves out the exit handlers and stdio buffers copied from the test process, which would
        // otherwise print its pending output twice.
        _exit(127);
    }
    // The parent must let go of its write ends. A pipe reports end of file only when no writer is
    // left, so the loop below would otherwise never finish.
    close(out_pipe[1]);
    close(err_pipe[1]);
    Outcome r;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    // Both pipes are read as data comes. Reading one to its end first could lock up: the program
    // would block on the other pipe once that was full, while the parent waited for the first to
    // close.
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // A finished stream is marked with fd -1, which poll skips.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int status = 0;
    // Waits only after the pipes are drained, because a child blocked on a full pipe would never
    // exit.
    waitpid(pid, &status, 0);
    // A normal exit gives its own code, and 127 can mean that exec failed. Death by signal 9 gives
    // 137, so a crash is not taken for the refusals 1 and 2 that the tests look for.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

Outcome strokefont(std::vector<std::string> args, long file_limit = -1) {
    // The path is relative, like sdflt.fnt in the tests, so the tests must run in the folder that
    // holds the programs and the font.
    args.insert(args.begin(), "./strokefont");
    return run(args, file_limit);
}

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string d;
    while (std::getline(dirs, d, ':')) {
        // Looks for an executable in each folder of PATH, the list that execvp also searches in
        // `run`. Empty entries are passed over, and an unset PATH finds nothing.
        if (!d.empty() && access((fs::path(d) / name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool tools_required() {
    const char* v = std::getenv("STROKEFONT_REQUIRE_TOOLS");
    // An empty value and "0" count as not set, so the variable can be switched off without
    // removing it.
    return v != nullptr && *v != '\0' && std::string(v) != "0";
}

// A test that needs an outside program (or data): fails when the set-up
// should have installed it, is skipped with the reason otherwise.
#define REQUIRE_INSTALLED(present, what, package)                                               \
    do {                                                                                        \
        if (!(present)) {                                                                       \
            if (tools_required()) {                                                             \
                FAIL() << (what) << " is missing: scripts/quickstart.sh installs Debian's "     \
                       << (package);                                                            \
            }                                                                                   \
            GTEST_SKIP() << (what) << " is not installed (Debian " << (package)                 \
                         << "), and this run is outside scripts/quickstart.sh, which installs " \
                            "it";                                                               \
        }                                                                                       \
    } while (0)

// Goes up from this source file to the folder above tests/. It uses the path given to the
// compiler, so if that was relative the result is too, and holds only from the folder the compiler
// ran in.
std::string source_dir() {
    return fs::path(__FILE__).parent_path().parent_path().string();
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

struct Mask {
    int width = 0, height = 0;
    // One entry per pixel, row after row from the top.
    std::vector<bool> ink;
    // Points outside the picture count as no ink, which lets `farthest` search squares that hang
    // over the edge and shift one picture against the other without range checks of its own.
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               ink[static_cast<size_t>(y) * width + x];
    }
    size_t count() const { return static_cast<size_t>(std::count(ink.begin(), ink.end(), true)); }
};

// Reads a PNG; a pixel is ink when `is_ink(r, g, b, a)`.
template <class Ink>
Mask read_mask(const std::string& path, Ink is_ink) {
    // When reading fails the test is marked as failed and the mask comes back 0 x 0, since the
    // size is filled in only after decoding.
    Mask m;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << "cannot read " << path;
        return m;
    }
    // Asks libpng for four bytes a pixel whatever the file holds, so the indexing below fits
    // palette, grey and colour pictures alike.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, px.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << "cannot decode " << path;
        return m;
    }
    m.width = static_cast<int>(image.width);
    m.height = static_cast<int>(image.height);
    m.ink.resize(static_cast<size_t>(m.width) * m.height);
    for (size_t i = 0; i < m.ink.size(); ++i)
        m.ink[i] = is_ink(px[4 * i], px[4 * i + 1], px[4 * i + 2], px[4 * i + 3]);
    return m;
}

// The farthest (in pixels, Chebyshev) an ink pixel of `a` lies from the ink
// of `b`, with `b` moved by (dx, dy); 99 when `b` has none near.
int farthest(const Mask& a, const Mask& b, int dx = 0, int dy = 0) {
    // For each ink pixel of `a` a square around it grows, d = 0, 1, 2 and so on, until it meets
    // ink of `b`; the first d that does is the distance. The measure goes one way only: ink of `b`
    // far from `a` is not noticed, so callers ask in both directions. An empty `a` gives 0, which
    // is why they also check that there is ink.
    int worst = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!a.at(x, y)) continue;
            int d = 0;
            while (d < 99) {
                bool found = false;
                for (int v = -d; v <= d && !found; ++v)
                    for (int u = -d; u <= d && !found; ++u)
                        found = b.at(x + u - dx, y + v - dy);
                // The square for d - 1 held no ink, so stopping at the first hit gives the
                // smallest distance.
                if (found) break;
                ++d;
            }
            worst = std::max(worst, d);
        }
    }
    return worst;
}

struct InkBox {
    // For a picture without ink these values stay, and x1 below 0 is how a caller recognises it.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
InkBox ink_box(const Mask& m) {
    InkBox b;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.at(x, y)) {
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
    return b;
}

bool screen_ink(uint8_t r, uint8_t g, uint8_t b, uint8_t) {
    return (r | g | b) != 0;  // anything but the black background
}

// ---------------------------------------------------------------------------
// Help and command lines
// ---------------------------------------------------------------------------

const char* const COMMANDS[] = {"info",   "check", "render",  "sheet",    "export",
                                "import", "plot",  "compile", "decompile"};

TEST(strokefont_cli, every_program_and_command_has_help) {
    // Three ways of asking must lead to the same help: the long option, the help command and the
    // short option.
    for (const char* c : COMMANDS) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c, "--help"}, {"help", c}, {c, "-h"}}) {
            SCOPED_TRACE(args[0] + " " + args[1]);
            const Outcome r = strokefont(args);
            EXPECT_EQ(r.status, 0) << r.err;
            // Searching backwards from position 0 can match only at the very start, so this tests
            // a prefix. The space after the name makes sure the whole command name was printed.
            EXPECT_EQ(r.out.rfind(std::string("usage: strokefont ") + c + " ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("--help"), std::string::npos);
        }
    }
    const Outcome all = strokefont({"--help"});
    EXPECT_EQ(all.status, 0);
    for (const char* c : COMMANDS)
        EXPECT_NE(all.out.find(std::string("  ") + c + " "), std::string::npos) << c;
    for (const char* program : {"./fnttext", "./psf2fnt"}) {
        const Outcome r = run({program, "--help"});
        EXPECT_EQ(r.status, 0) << program;
        EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << program << ": " << r.out;
    }
}

TEST(strokefont_cli, wrong_command_lines_are_refused_with_status_2) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Status 2 stands for a command line that is refused, and 1 for work that was tried and
    // failed. Values at the edge are here on purpose: "0x2" and "nan" are forms that C number
    // parsers accept, and "2," leaves a number out.
    const Case cases[] = {
        {{}, "usage: strokefont COMMAND"},
        {{"draw"}, "no command \"draw\""},
        {{"info"}, "usage: strokefont info FONT"},
        {{"info", "a", "b"}, "usage: strokefont info FONT"},
        {{"render", "sdflt.fnt", "Hi"}, "no output: give -o FILE"},
        {{"render", "sdflt.fnt", "Hi", "-o", "x.gif"}, "must be a .png or .svg"},
        {{"render", "sdflt.fnt", "Hi", "-o", "x.svg", "--size", "0x2"}, "--size must be W or W,H"},
        {{"render", "sdflt.fnt", "Hi", "-o", "x.svg", "--size", "2,"}, "--size must be W or W,H"},
        {{"render", "sdflt.fnt", "Hi", "-o", "x.svg", "--angle", "nan"},
         "--angle must be a number"},
        {{"render", "sdflt.fnt", "Hi", "-o", "x.svg", "--angle"}, "--angle needs a value"},
        {{"render", "sdflt.fnt", "Hi", "-o", "x.svg", "--direction", "north"},
         "--direction must be"},
        {{"render", "sdflt.fnt", "Hi", "-o", "x.svg", "--bogus"}, "unknown option --bogus"},
        {{"render", "sdflt.fnt", "Hi", "-o", "x.svg", "-x"}, "unknown option -x"},
        {{"render", "sdflt.fnt", "Hi", "-o", "x.svg", "--unit", "in"}, "--unit must be px or mm"},
        {{"check", "sdflt.fnt", "--allow", "size,nonsense"}, "no problem is called \"nonsense\""},
        {{"export", "sdflt.fnt", "-o", "x"}, "--to must be svgfont, jhf or lff"},
        {{"export", "sdflt.fnt", "--to", "jhf", "--wrap", "5", "-o", "x"}, "--wrap must be"},
        {{"import", "a.ttf", "-o", "x.fnt"}, "--from must be jhf or lff"},
        {{"import", "a.jhf", "--map", "name", "-o", "x.fnt"}, "--map must be order or number"},
        {{"import", "a.jhf", "--baseline", "2.5", "-o", "x.fnt"}, "whole grid rows"},
        {{"plot", "sdflt.fnt", "Hi", "--to", "dxf", "-o", "x"}, "--to must be hpgl or gcode"},
        {{"plot", "sdflt.fnt", "Hi", "--to", "hpgl", "--page", "b5", "-o", "x"}, "--page must be"},
        {{"plot", "sdflt.fnt", "Hi", "--to", "gcode", "--feed", "0", "-o", "x"},
         "--feed must be a number from 1"},
        {{"plot", "sdflt.fnt", "Hi", "--to", "gcode", "--lift", "laser", "-o", "x"},
         "--lift must be"},
        {{"plot", "sdflt.fnt", "--to", "gcode", "-o", "x"}, "no TEXT"},
        {{"plot", "sdflt.fnt", "--quiet=1", "--to", "gcode", "-o", "x"}, "--quiet takes no value"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Outcome r = strokefont(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused command must not have created its output. The names are relative, so a
        // leftover x from elsewhere in the working folder would fail this as well.
        EXPECT_FALSE(fs::exists("x") || fs::exists("x.svg") || fs::exists("x.fnt"));
    }
    const Outcome f = run({"./fnttext", "compile", "only-one"});
    EXPECT_EQ(f.status, 2);
    EXPECT_NE(f.err.find("usage: fnttext compile"), std::string::npos);
}

// Bad files get a message naming the file and, for text, the line.
TEST(strokefont_cli, bad_inputs_are_refused_with_the_file_and_line) {
    TempFolder dir("strokefont-bad");
    put_text(dir.path("bad.txt"), "# font\nglyph 65 junk\n");
    put_text(dir.path("bad.jhf"), "  901  6JZRFR[ RNPVP\n  902  4JZRF\n");
    put_text(dir.path("bad.lff"), "[0041]\n0,0;1,1\n\n[0042]\n0,0;x,1\n");
    // A whole font is 128 glyphs of 48 bytes, 6144 in all.
    put_text(dir.path("short.fnt"), std::string(100, '\xFF'));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string out = dir.path("out");
    // The last rows are refused for what they ask and not for a bad file. Three blanks draw
    // nothing, "wide" at size 40 needs 4 x 8 x 40 = 1280 pixels across, and 40 letters do not fit
    // the page.
    const Case cases[] = {
        {{"compile", dir.path("bad.txt"), out},
         "bad.txt: line 2: expected the label 'A' or nothing"},
        {{"render", dir.path("bad.txt"), "A", "-o", out + ".svg"}, "bad.txt: line 2:"},
        {{"import", dir.path("bad.jhf"), "-o", out},
         "bad.jhf: line 2: the record has 2 pairs of the 4"},
        {{"import", dir.path("bad.lff"), "-o", out}, "bad.lff: line 5: expected vertices"},
        {{"render", dir.path("short.fnt"), "A", "-o", out + ".svg"},
         "short.fnt: 100 bytes; an FNT file has 6144"},
        {{"decompile", dir.path("short.fnt"), out}, "short.fnt: 100 bytes; an FNT file has 6144"},
        {{"render", dir.path("missing.fnt"), "A", "-o", out + ".svg"}, "cannot open"},
        {{"render", dir.path("."), "A", "-o", out + ".svg"}, "cannot read"},
        {{"render", "sdflt.fnt", "   ", "-o", out + ".svg"}, "the text draws no strokes"},
        {{"render", "sdflt.fnt", "wide", "--size", "40", "-o", out + ".png"},
         "larger than the largest screen"},
        {{"plot", "sdflt.fnt", std::string(40, 'W'), "--to", "hpgl", "-o", out},
         "the page is 210.0 x 297.0 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Outcome r = strokefont(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The message must begin with the program and command, so that its source is clear when
        // several run in one script.
        EXPECT_EQ(r.err.rfind("strokefont " + c.args[0] + ": ", 0), 0u) << r.err;
    }
    // Only the four inputs may be left, so none of the refused commands made an output or left a
    // partial one.
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"bad.jhf", "bad.lff", "bad.txt", "short.fnt"}));
}

// Every command that writes replaces its output only with a complete file: a
// write that fails (here: the file-size limit) leaves the old file whole and
// nothing of the program's beside it.
TEST(strokefont_cli, a_failed_write_keeps_the_old_file_and_leaves_nothing_behind) {
    TempFolder dir("strokefont-write");
    const std::string text = source_dir() + "/fonts/sdflt.txt";
    std::vector<std::string> jhf_out;
    // The input for the import case is made up front and without a limit, so that the limited run
    // fails on its own output.
    ASSERT_EQ(strokefont({"export", "sdflt.fnt", "--to", "jhf", "-o", dir.path("in.jhf")}).status,
              0);
    const std::string out = dir.path("out");
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{"./strokefont", "compile", text, out}},
        {{"./strokefont", "decompile", "sdflt.fnt", out}},
        {{"./fnttext", "compile", text, out}},
        {{"./fnttext", "decompile", "sdflt.fnt", out}},
        {{"./strokefont", "render", "sdflt.fnt", "Hello", "-o", out, "--format", "png"}},
        {{"./strokefont", "render", "sdflt.fnt", "Hello", "-o", out, "--format", "svg"}},
        {{"./strokefont", "sheet", "sdflt.fnt", "-o", out, "--format", "png"}},
        {{"./strokefont", "sheet", "sdflt.fnt", "-o", out, "--format", "svg"}},
        {{"./strokefont", "export", "sdflt.fnt", "--to", "svgfont", "-o", out}},
        {{"./strokefont", "export", "sdflt.fnt", "--to", "jhf", "-o", out}},
        {{"./strokefont", "export", "sdflt.fnt", "--to", "lff", "-o", out}},
        {{"./strokefont", "import", dir.path("in.jhf"), "-o", out}},
        {{"./strokefont", "plot", "sdflt.fnt", "Hello", "--to", "hpgl", "-o", out}},
        {{"./strokefont", "plot", "sdflt.fnt", "Hello", "--to", "gcode", "-o", out}},
        {{"./psf2fnt", out, "/usr/share/consolefonts/FullGreek-Terminus16.psf.gz",
          "/usr/share/consolefonts/Uni2-Terminus16.psf.gz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
        const std::string old = "the old file, which must survive\n";
        put_text(out, old);
        // The mode 0640 is not what a newly created file usually gets, so the check further down
        // can tell a kept mode from a default one.
        chmod(out.c_str(), 0640);
        const Outcome r = run(c.args, 60);  // less than any of these outputs
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot write " + out), std::string::npos) << r.err;
        EXPECT_EQ(text_of(out), old);
        // The list is exact, so a temporary file left beside the output would be seen.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.jhf", "out"}));
        // Without the limit the same command replaces the file, keeping its mode.
        const Outcome ok = run(c.args);
        // The second run shows that the limit caused the refusal and not the arguments. Without it
        // a command that always failed would pass the checks above.
        EXPECT_EQ(ok.status, 0) << ok.err;
        EXPECT_NE(text_of(out), old);
        struct stat st;
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        // The mask drops the file-type bits and leaves the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.jhf", "out"}));
    }
}

TEST(strokefont_cli, a_device_named_as_output_is_written_and_never_removed) {
    // Every write to /dev/full fails for lack of space. A program that wrote a temporary file and
    // renamed it over its output could, when run as root, swap the device for an ordinary file;
    // the check after each run looks for that.
    const std::string text = source_dir() + "/fonts/sdflt.txt";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"./strokefont", "compile", text, "/dev/full"},
          {"./fnttext", "compile", text, "/dev/full"},
          {"./strokefont", "plot", "sdflt.fnt", "Hi", "--to", "hpgl", "-o", "/dev/full"},
          {"./psf2fnt", "/dev/full", "/usr/share/consolefonts/FullGreek-Terminus16.psf.gz",
           "/usr/share/consolefonts/Uni2-Terminus16.psf.gz"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write /dev/full"), std::string::npos) << r.err;
        struct stat st;
        ASSERT_EQ(stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full is no longer a device";
    }
    // The other half of the rule: a device that takes the data must give status 0, and must still
    // be a device afterwards.
    const Outcome null = strokefont({"decompile", "sdflt.fnt", "/dev/null"});
    EXPECT_EQ(null.status, 0) << null.err;
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(strokefont_cli, fnttext_and_strokefont_keep_the_exact_round_trip) {
    TempFolder dir("strokefont-round");
    const std::string text = source_dir() + "/fonts/sdflt.txt";
    for (const char* program : {"./fnttext", "./strokefont"}) {
        SCOPED_TRACE(program);
        ASSERT_EQ(run({program, "compile", text, dir.path("a.fnt")}).status, 0);
        // The font in the working folder has to be byte for byte what the text compiles to, so a
        // change to either one needs the other brought along.
        EXPECT_EQ(read_file(dir.path("a.fnt")), read_file("sdflt.fnt"));
        const Outcome r = run({program, "decompile", dir.path("a.fnt"), "-"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, text_of(text));
    }
}

TEST(strokefont_cli, check_fails_on_problems_unless_they_are_allowed) {
    TempFolder dir("strokefont-check");
    kit::Words w;
    std::string error;
    ASSERT_TRUE(kit::read_fnt("sdflt.fnt", w, error));
    // Word 65 x 24 + 1 is the second slot of 'A'. The two faults are put in neighbouring glyphs,
    // so each must be reported under its own code.
    w[65 * 24 + 1] = 0x9E9E;                                // a deleted-slot marker in A
    std::fill_n(w.begin() + 66 * 24, 24, kit::STROKE_END);  // B empty
    const fnt_text::Bytes b = fnt_text::bytes_from_words(w);
    write_file(dir.path("f.fnt"), std::vector<uint8_t>(b.begin(), b.end()));
    const Outcome bad = strokefont({"check", dir.path("f.fnt")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("deleted: glyph 65 'A'"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("empty: glyph 66 'B'"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("2 problems"), std::string::npos) << bad.out;
    // Allowing may be written as a repeated option or as one list with commas, and with both kinds
    // allowed the same file passes.
    EXPECT_EQ(
        strokefont({"check", dir.path("f.fnt"), "--allow", "deleted", "--allow", "empty"}).status,
        0);
    EXPECT_EQ(strokefont({"check", dir.path("f.fnt"), "--allow", "deleted,empty"}).status, 0);
    const Outcome info = strokefont({"info", dir.path("f.fnt")});
    EXPECT_EQ(info.status, 0);  // info reports, it does not judge
    EXPECT_NE(info.out.find("baseline guess: y = 2"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("empty printable glyphs: 1 66"), std::string::npos) << info.out;
    write_file(dir.path("short.fnt"), std::vector<uint8_t>(b.begin(), b.begin() + 3000));
    const Outcome short_file = strokefont({"check", dir.path("short.fnt")});
    EXPECT_EQ(short_file.status, 1);
    EXPECT_NE(short_file.out.find("size: 3000 bytes, short of the 6144"), std::string::npos)
        << short_file.out;
    // The default font has to pass with nothing allowed.
    EXPECT_EQ(strokefont({"check", "sdflt.fnt"}).status, 0);
}

// ---------------------------------------------------------------------------
// Outside readers
// ---------------------------------------------------------------------------

// rsvg-convert draws render's SVG as the library draws its PNG: same size,
// and no lit pixel of either more than 1 pixel from the other's strokes.
TEST(strokefont_outside, rsvg_draws_the_svg_as_the_library_draws_the_png) {
    // Must stand in the test body itself, because failing and skipping both work by returning from
    // the enclosing function.
    REQUIRE_INSTALLED(on_path("rsvg-convert"), "rsvg-convert", "librsvg2-bin");
    TempFolder dir("strokefont-rsvg");
    struct Case {
        std::vector<std::string> style;
    };
    // Together the styles cover the default, equal and unequal sizes, turns both ways and two
    // directions other than the usual one.
    const Case cases[] = {
        {{}},
        {{"--size", "3"}},
        {{"--size", "2,4", "--angle", "30"}},
        {{"--size", "2.5", "--angle", "-90", "--direction", "down"}},
        {{"--size", "1.5", "--angle", "200", "--direction", "left"}},
    };
    const std::string text = "Stroke fonts, 0123 #&@!";
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& s : c.style)
            name += s + " ";
        SCOPED_TRACE(name);
        std::vector<std::string> png = {"render", "sdflt.fnt", text, "-o", dir.path("lib.png")};
        std::vector<std::string> svg = {"render", "sdflt.fnt", text, "-o", dir.path("t.svg")};
        // Both commands get the same style and differ only in the output name, whose ending picks
        // the format.
        png.insert(png.end(), c.style.begin(), c.style.end());
        svg.insert(svg.end(), c.style.begin(), c.style.end());
        ASSERT_EQ(strokefont(png).status, 0);
        ASSERT_EQ(strokefont(svg).status, 0);
        const Outcome r = run({"rsvg-convert", "-o", dir.path("rsvg.png"), dir.path("t.svg")});
        ASSERT_EQ(r.status, 0) << r.err;
        const Mask lib = read_mask(dir.path("lib.png"), screen_ink);
        // The library's picture is read by colour and this one by coverage: a pixel counts as ink
        // when it is at least half opaque, which settles the softened edges of the strokes.
        const Mask rsvg = read_mask(dir.path("rsvg.png"),
                                    [](uint8_t, uint8_t, uint8_t, uint8_t a) { return a >= 128; });
        // The masks are compared without a shift, so they must have the same size and the text
        // must sit at the same place in both.
        ASSERT_EQ(rsvg.width, lib.width);
        ASSERT_EQ(rsvg.height, lib.height);
        // Without ink in `lib` the first distance below would be 0 and prove nothing.
        ASSERT_GT(lib.count(), 100u);
        // Each direction catches a different error: this one finds strokes that the SVG lacks, the
        // next one strokes that it has too many.
        EXPECT_LE(farthest(lib, rsvg), 1);
        EXPECT_LE(farthest(rsvg, lib), 1);
        // Both draw about as much: within a fifth of each other.
        EXPECT_NEAR(static_cast<double>(rsvg.count()), static_cast<double>(lib.count()),
                    0.2 * lib.count());
    }
}

// hp2xx draws plot's HPGL at true size like the library's PNG of the same text
// at the same scale: 3 pixels a grid unit at 75 dpi is 1.016 mm a unit (cap
// height 5 units: 5.08 mm). Aligned by their ink, no lit pixel of either lies
// more than 1 pixel from the other's (the plotter's coordinates are rounded
// to 0.025 mm and its pen is 0.1 mm wide; the screen truncates).
TEST(strokefont_outside, hp2xx_plots_the_hpgl_as_the_library_draws_the_text) {
    REQUIRE_INSTALLED(on_path("hp2xx"), "hp2xx", "hp2xx");
    TempFolder dir("strokefont-hp2xx");
    for (const std::string text : {"Hello, World", "Pen plotters: 42 mm/s"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(
            strokefont({"render", "sdflt.fnt", text, "--size", "3", "-o", dir.path("lib.png")})
                .status,
            0);
        // The height is what ties the two pictures together: 5.08 mm over 5 units is 1.016 mm, and
        // 1.016 / 25.4 x 75 is 3 pixels a unit, the size given to render above.
        ASSERT_EQ(strokefont({"plot", "sdflt.fnt", text, "--height", "5.08", "--to", "hpgl", "-o",
                              dir.path("t.hpgl"), "--quiet"})
                      .status,
                  0);
        const Outcome r = run({"hp2xx", "-q", "-t", "-m", "png", "-d", "75", "-f",
                               dir.path("hp.png"), dir.path("t.hpgl")});
        ASSERT_EQ(r.status, 0) << r.err;
        const Mask lib = read_mask(dir.path("lib.png"), screen_ink);
        // The sum stays below 384 when the average channel is under 128, so pale grey fringes
        // count as paper.
        const Mask hp = read_mask(dir.path("hp.png"), [](uint8_t r, uint8_t g, uint8_t b, uint8_t) {
            return r + g + b < 3 * 128;  // dark pen on white paper
        });
        const InkBox a = ink_box(lib), b = ink_box(hp);
        ASSERT_GE(b.x1, 0) << "hp2xx drew nothing";
        // The extents are compared before the shift, since lining up one corner would hide a
        // difference in scale only near that corner.
        EXPECT_NEAR(b.x1 - b.x0, a.x1 - a.x0, 3);
        EXPECT_NEAR(b.y1 - b.y0, a.y1 - a.y0, 3);
        // The margins of the two pictures differ, so the top-left corners of their ink are laid on
        // each other. The reverse comparison needs the opposite shift.
        const int dx = a.x0 - b.x0, dy = a.y0 - b.y0;
        EXPECT_LE(farthest(lib, hp, dx, dy), 1);
        EXPECT_LE(farthest(hp, lib, -dx, -dy), 1);
    }
}

// LinuxCNC's interpreter reads plot's G-code without an error, and the moves
// it makes with the pen down are the strokes of the text, laid out by the
// rule: character i of line l at x = 10 + 8 i mm, grid row y at
// 297 - (10 + 10 l + 7 - y) mm (cap height 5 mm: 1 mm a grid unit).
TEST(strokefont_outside, rs274_reads_the_gcode_and_its_moves_trace_the_strokes) {
    REQUIRE_INSTALLED(on_path("rs274"), "rs274", "linuxcnc-uspace");
    TempFolder dir("strokefont-rs274");
    // The font is read straight from the file, so the expected strokes do not pass through the
    // plot command that is being tested.
    kit::Words font;
    std::string error;
    ASSERT_TRUE(kit::read_fnt("sdflt.fnt", font, error));
    // The parentheses, '#', ';' and '%' have meanings of their own in G-code, so the text would
    // upset the interpreter if it reached the program unguarded.
    const std::vector<std::string> lines = {"G-code, 3 lines", "of (text)", "#; %"};
    const std::string text = lines[0] + "\n" + lines[1] + "\n" + lines[2];
    for (const char* lift : {"z", "spindle"}) {
        SCOPED_TRACE(lift);
        const Outcome p =
            strokefont({"plot", "sdflt.fnt", text, "--height", "5", "--to", "gcode", "--lift", lift,
                        "--dwell", "0.1", "-o", dir.path("t.ngc"), "--quiet"});
        ASSERT_EQ(p.status, 0) << p.err;
        const Outcome r = run({"rs274", "-g", dir.path("t.ngc")});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // Leaving out the first letter finds both "Error" and "error".
        EXPECT_EQ(r.out.find("rror"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("PROGRAM_END"), std::string::npos);
        // Moves: STRAIGHT_TRAVERSE / STRAIGHT_FEED(x, y, z, ...), in mm.
        std::multiset<std::tuple<long, long, long, long>> drawn, want;
        // Turns a stroke into a key that does not depend on the direction it was drawn in, by
        // taking the smaller of the two orders, since the plotter may start at either end.
        // Rounding to 0.01 mm removes differences in the printed digits.
        auto key = [](double x0, double y0, double x1, double y1) {
            auto q = [](double v) { return std::lround(v * 100); };  // 0.01 mm
            std::tuple<long, long, long, long> a{q(x0), q(y0), q(x1), q(y1)},
                b{q(x1), q(y1), q(x0), q(y0)};
            return std::min(a, b);
        };
        // Follows the interpreter's log as a small machine would: the current position and whether
        // the pen is down. A drawn stroke is a feed that changes x or y with the pen down.
        double x = 0, y = 0;
        bool pen_down = false;
        std::istringstream in(r.out);
        std::string l;
        while (std::getline(in, l)) {
            if (std::string(lift) == "spindle") {
                if (l.find("START_SPINDLE") != std::string::npos) pen_down = true;
                if (l.find("STOP_SPINDLE") != std::string::npos) pen_down = false;
            }
            const bool feed = l.find("STRAIGHT_FEED(") != std::string::npos;
            const bool traverse = l.find("STRAIGHT_TRAVERSE(") != std::string::npos;
            if (!feed && !traverse) continue;
            double nx, ny, nz;
            ASSERT_EQ(std::sscanf(l.c_str() + l.find('(') + 1, "%lf, %lf, %lf", &nx, &ny, &nz), 3)
                << l;
            // Updated before the move is judged. A plunge straight down changes neither x nor y,
            // so it is not counted as a stroke.
            if (std::string(lift) == "z") pen_down = nz <= 0;
            if (feed && pen_down && (nx != x || ny != y)) drawn.insert(key(x, y, nx, ny));
            if (traverse && pen_down && (nx != x || ny != y)) {
                ADD_FAILURE() << "a rapid move with the pen down: " << l;
            }
            // Rapid moves are followed too, because the next stroke starts where they end.
            x = nx, y = ny;
        }
        // Builds the expected strokes from the layout rule. For the third character of the second
        // line, grid point (0, 0) is at x = 10 + 16 = 26 and y = 297 - (10 + 10 + 7) = 270. A
        // stroke of a single point would be expected here but is not collected above, so the text
        // must use glyphs without one.
        for (size_t li = 0; li < lines.size(); ++li)
            for (size_t i = 0; i < lines[li].size(); ++i)
                for (const kit::Stroke& s : kit::glyph_strokes(font, lines[li][i])) {
                    auto px = [&](int v) { return 10.0 + 8 * i + v; };
                    auto py = [&](int v) { return 297 - (10.0 + 10 * li + 7 - v); };
                    want.insert(key(px(s.a.x), py(s.a.y), px(s.b.x), py(s.b.y)));
                }
        // Multisets also compare how often each stroke occurs, so one drawn twice fails just as a
        // missing one does.
        EXPECT_EQ(drawn, want);
        EXPECT_GT(want.size(), 80u);
    }
}

// Every font Debian ships for Hershey and LibreCAD imports, and the summary
// line says what was lost.
TEST(strokefont_outside, every_debian_hershey_and_librecad_font_imports) {
    const fs::path hershey = "/usr/share/hershey-fonts", librecad = "/usr/share/librecad/fonts";
    REQUIRE_INSTALLED(fs::exists(hershey / "futural.jhf"), "The Hershey fonts",
                      "hershey-fonts-data");
    REQUIRE_INSTALLED(fs::exists(librecad / "standard.lff"), "The LibreCAD fonts", "librecad-data");
    TempFolder dir("strokefont-debian");
    std::vector<fs::path> fonts;
    for (const fs::path& d : {hershey, librecad})
        for (const auto& e : fs::directory_iterator(d))
            if (e.path().extension() == ".jhf" || e.path().extension() == ".lff")
                fonts.push_back(e.path());
    // A folder is listed in no fixed order, so sorting keeps the order of runs and failures the
    // same everywhere.
    std::sort(fonts.begin(), fonts.end());
    // Guards against a nearly empty folder, where the loop would pass after testing very little.
    EXPECT_GE(fonts.size(), 70u);
    for (const fs::path& f : fonts) {
        SCOPED_TRACE(f.string());
        const Outcome r = strokefont({"import", f.string(), "-o", dir.path("f.fnt")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(f.stem().string() + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" glyphs imported, "), std::string::npos) << r.err;
        // Whatever the source font holds, the result has the full size of 128 glyphs x 24 words x
        // 2 bytes.
        EXPECT_EQ(read_file(dir.path("f.fnt")).size(), 6144u);
        // Rendering refuses a text without strokes, so success also shows that at least one of the
        // two letters was really filled.
        EXPECT_EQ(strokefont({"render", dir.path("f.fnt"), "Aa", "-o", dir.path("f.svg")}).status,
                  0);
    }
}

// A JHF of the default font, as the format's readers take it, comes back to
// the same strokes; numbered by code, to the same file.
TEST(strokefont_outside, a_jhf_of_the_default_font_imports_to_the_same_strokes) {
    TempFolder dir("strokefont-jhf");
    ASSERT_EQ(strokefont({"export", "sdflt.fnt", "--to", "jhf", "-o", dir.path("a.jhf")}).status,
              0);
    // No mapping is named, so the 96 records are given to the codes 32 to 127 in turn.
    const Outcome r = strokefont({"import", dir.path("a.jhf"), "-o", dir.path("a.fnt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("a: 96 glyphs imported, 0 lost detail"), std::string::npos) << r.err;
    const std::vector<uint8_t> a = read_file(dir.path("a.fnt")), s = read_file("sdflt.fnt");
    ASSERT_EQ(a.size(), 6144u);
    // The exported file held nothing below code 32, so the comparison starts at byte 32 x 48 =
    // 1536. The size check above keeps that offset inside the file.
    EXPECT_TRUE(std::equal(a.begin() + 32 * 48, a.end(), s.begin() + 32 * 48));
    // With all codes exported and each record placed by its number, the glyphs below 32 survive as
    // well, so here the whole files must be equal.
    ASSERT_EQ(strokefont({"export", "sdflt.fnt", "--to", "jhf", "--all-codes", "--wrap", "72", "-o",
                          dir.path("b.jhf")})
                  .status,
              0);
    ASSERT_EQ(strokefont({"import", dir.path("b.jhf"), "--map", "number", "-o", dir.path("b.fnt")})
                  .status,
              0);
    EXPECT_EQ(read_file(dir.path("b.fnt")), s);
    // The Hershey reader of Debian's gnuplot helper would take it too: every
    // record's length is its count.
    const std::string jhf = text_of(dir.path("a.jhf"));
    // No wrapping was asked for, so each of the 96 records must be one line.
    EXPECT_EQ(std::count(jhf.begin(), jhf.end(), '\n'), 96);
}

}  // namespace
