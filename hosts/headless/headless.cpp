// The headless host: scripted input, virtual clock, PNG screenshots.
#include "hosts/headless/headless.h"

#include <png.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/dos_inline.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace headless {

// --- HeadlessHost ---

HeadlessHost::HeadlessHost(const Options& options, pc::VirtualClock& clock)
    : options_(options), clock_(clock) {}

// Feeds the script only while the program idles: a keyboard or mouse poll that finds nothing
// waiting may release one event through deliver, so the script goes no faster than the program
// takes its input.
void HeadlessHost::poll(pc::Machine& machine, pc::Poll why) {
    if (why != pc::Poll::keyboard && why != pc::Poll::mouse) return;
    if (machine.key_waiting() || machine.mouse_events_waiting() || machine.close_requested()) {
        return;  // not idle
    }
    // Motion the program has not read yet holds the script back for PATIENCE - 1 polls, giving it
    // a chance to see the moves one by one. The next poll goes on regardless, so a program that
    // never reads motion cannot block the script.
    if (machine.mouse_motion_waiting() && ++unread_motion_polls_ < PATIENCE) return;
    unread_motion_polls_ = 0;
    if (machine.polling_for_input()) {
        other_idle_polls_ = 0;
    } else if (++other_idle_polls_ < PATIENCE) {
        return;  // a position read: the program may look where a press happened
    } else {
        other_idle_polls_ = 0;
    }
    if (events_.empty()) {
        // Only a keyboard poll ends the input when the script has run out. From then on the idle
        // polls are counted, and the one that reaches stuck_polls aborts the process, so that a
        // program looping for input fails instead of hanging. A stuck_polls of 0 turns this off.
        if (why == pc::Poll::keyboard) machine.end_input();
        if (machine.input_ended() && options_.stuck_polls != 0 &&
            ++polls_after_end_ >= options_.stuck_polls) {
            std::fprintf(stderr,
                         "headless: the program still polls for input after the script ended\n");
            std::abort();
        }
        return;
    }
    deliver(machine);
}

// Hands out the next event; a wait holds the events behind it.
void HeadlessHost::deliver(pc::Machine& machine) {
    // The first poll to meet a wait fixes its deadline, and that poll and later ones move the
    // virtual clock towards it. For "wait 5" the deadline is 5,000,000 ns ahead. Once it is
    // reached, the loop continues, so the event behind the wait goes out in the same poll, and a
    // second wait starts a deadline of its own.
    while (!events_.empty() && events_.front().kind == InputEvent::Kind::wait_ms) {
        const uint64_t now = clock_.peek_ns();
        if (!waiting_) {
            waiting_ = true;
            wait_until_ns_ =
                now + static_cast<uint64_t>(std::max(events_.front().a, 0)) * 1'000'000;
        }
        if (now < wait_until_ns_) {
            // The smaller of the two keeps the last step from running past the deadline.
            clock_.advance(std::min(IDLE_STEP_NS, wait_until_ns_ - now));
            return;
        }
        waiting_ = false;
        events_.pop_front();
    }
    if (events_.empty()) return;
    // Copied because pop_front destroys the queued event, and removed before it is acted on, so an
    // action that led to another poll would meet the next event and not this one again.
    const InputEvent e = events_.front();
    events_.pop_front();
    switch (e.kind) {
        case InputEvent::Kind::move:
            machine.mouse_move(e.a, e.b);
            break;
        case InputEvent::Kind::press:
            machine.mouse_button(e.a, true);
            break;
        case InputEvent::Kind::release:
            machine.mouse_button(e.a, false);
            break;
        case InputEvent::Kind::key:
            machine.push_key(static_cast<uint8_t>(e.a), static_cast<uint8_t>(e.b));
            break;
        case InputEvent::Kind::extended_key:
            machine.push_extended_key(static_cast<uint8_t>(e.a), static_cast<uint8_t>(e.b));
            break;
        case InputEvent::Kind::end_input:
            machine.end_input();
            break;
        case InputEvent::Kind::close:
            machine.request_close();
            break;
        case InputEvent::Kind::signal:
            std::raise(e.a);
            break;
        case InputEvent::Kind::snapshot:
            // A snapshot is kept in memory at the mode's own size and without the mouse pointer,
            // unlike a screenshot, which is drawn with the pointer, stretched to 4:3 and written
            // to a file.
            snapshots_.emplace_back();
            pc::scan_out(machine.vga(), snapshots_.back());
            break;
        case InputEvent::Kind::screenshot: {
            const pc::Frame shown = picture(machine, true);
            // A failed screenshot is only reported; the script goes on.
            if (shown.width == 0 || !write_png(to_four_by_three(shown), e.path)) {
                std::fprintf(stderr, "headless: no screenshot written to %s\n", e.path.c_str());
            }
            break;
        }
        // The loop above has taken the waits off the front, so none arrives here.
        case InputEvent::Kind::wait_ms:
            break;
    }
}

void HeadlessHost::console_write(pc::Machine&, uint8_t ch) {
    console_.push_back(static_cast<char>(ch));
    if (options_.console_to_stdout) {
        std::fputc(ch, stdout);
        // Flushed at each byte because abort, which poll may call, need not write out buffered
        // output.
        std::fflush(stdout);
    }
}

void HeadlessHost::mode_changed(pc::Machine&, uint8_t bios_mode) {
    modes_.push_back(bios_mode);
}

void HeadlessHost::title_changed(pc::Machine& machine) {
    titles_.push_back(machine.title());
}

// --- HeadlessPC ---

HeadlessPC::HeadlessPC(Options options)
    : clock_(std::make_unique<pc::VirtualClock>(options.clock_step_ns)),
      host_(std::make_unique<HeadlessHost>(options, *clock_)),
      machine_(std::make_unique<pc::Machine>(*clock_, host_.get())) {
    dos::attach(machine_.get());
}

HeadlessPC::~HeadlessPC() {
    // Another HeadlessPC may have attached its own machine since; detaching then would take that
    // one away.
    if (dos::detail::attached == machine_.get()) dos::attach(nullptr);
}

pc::Machine& HeadlessPC::machine() {
    return *machine_;
}
pc::VirtualClock& HeadlessPC::clock() {
    return *clock_;
}
HeadlessHost& HeadlessPC::host() {
    return *host_;
}

void HeadlessPC::queue(const InputEvent& event) {
    host_->queue(event);
    // poll ends the input when the queue runs dry, so events queued later have to reopen it. A
    // queued end_input is the one kind that leaves the machine's input state alone.
    if (event.kind != InputEvent::Kind::end_input) machine_->resume_input();
}

void HeadlessPC::queue_text(const std::string& text) {
    for (const char c : text) {
        // A newline is typed as Enter (13). The cast keeps characters from 80h up positive where
        // char is signed.
        queue({InputEvent::Kind::key, c == '\n' ? 13 : static_cast<uint8_t>(c), 0});
    }
}

namespace {
bool parse_int(const std::string& word, int& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    // Base 0 accepts decimal, hexadecimal and octal, so 13, 0x0D and 015 are the same key code.
    const long v = std::strtol(word.c_str(), &end, 0);
    // Refuses trailing characters, as in "12x". The range also catches numbers too long for
    // strtol, which returns its limit for them, and ensures that the conversion to int fits.
    if (*end != '\0' || v < -100000 || v > 100000) return false;
    out = static_cast<int>(v);
    return true;
}
// The keys held with a key step, as shift flags; false for another word.
bool parse_held(std::istringstream& words, int& flags) {
    flags = 0;
    std::string word;
    while (words >> word) {
        if (word == "shift")
            flags |= pc::shift_flag::LEFT_SHIFT;
        else if (word == "ctrl")
            flags |= pc::shift_flag::CTRL;
        else if (word == "alt")
            flags |= pc::shift_flag::ALT;
        else
            return false;
    }
    // No words at all is valid and leaves flags at 0.
    return true;
}
bool parse_button(const std::string& word, int& out) {
    if (word == "left")
        out = 0;
    else if (word == "right")
        out = 1;
    else
        return false;
    return true;
}
}  // namespace

// Reads the whole script into a list and queues it only when every line has parsed, so a script
// with an error queues nothing. The error names the line, counting blank and comment lines too.
bool HeadlessPC::queue_script(const std::string& script, std::string* error) {
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    std::vector<InputEvent> out;
    while (std::getline(lines, line)) {
        ++number;
        // getline leaves the CR of a CR LF line end in place; a "text" step would type it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string verb, a, b, extra;
        words >> verb;
        if (verb.empty() || verb[0] == '#') continue;
        if (verb == "text") {
            // The verb is the first word, so the first "text" found is the verb itself. Exactly
            // one character after it is dropped as the separator and the rest is typed as it
            // stands: "text  ab" with two spaces types a space, a and b.
            const size_t at = line.find("text") + 4;
            const std::string text = at < line.size() ? line.substr(at + 1) : std::string();
            for (const char c : text) {
                out.push_back({InputEvent::Kind::key, static_cast<uint8_t>(c), 0});
            }
            continue;
        }
        // end_input is the starting kind, which is why the "end" step below sets none.
        InputEvent e{InputEvent::Kind::end_input};
        if (verb == "key" || verb == "ext") {
            e.kind = verb == "key" ? InputEvent::Kind::key : InputEvent::Kind::extended_key;
            words >> a;
            // The held keys end up in e.b, which deliver passes on with the code: "ext 72 shift"
            // gives a = 72 and b = the left Shift flag.
            if (!parse_int(a, e.a) || e.a < 0 || e.a > 255 || !parse_held(words, e.b)) {
                return fail("expected: " + verb + " CODE (0-255) [shift] [ctrl] [alt]");
            }
            out.push_back(e);
            continue;
        }
        // Reading one word more than a step may have lets each branch refuse surplus words; a
        // failed read leaves its string empty.
        words >> a >> b >> extra;
        if (verb == "move") {
            e.kind = InputEvent::Kind::move;
            if (!parse_int(a, e.a) || !parse_int(b, e.b) || !extra.empty()) {
                return fail("expected: move X Y");
            }
        } else if (verb == "press" || verb == "release") {
            e.kind = verb == "press" ? InputEvent::Kind::press : InputEvent::Kind::release;
            if (!parse_button(a, e.a) || !b.empty())
                return fail("expected: " + verb + " left|right");
        } else if (verb == "wait") {
            e.kind = InputEvent::Kind::wait_ms;
            if (!parse_int(a, e.a) || e.a < 0 || !b.empty()) return fail("expected: wait MS");
        } else if (verb == "signal") {
            e.kind = InputEvent::Kind::signal;
            if (!parse_int(a, e.a) || e.a <= 0 || e.a >= NSIG || !b.empty()) {
                return fail("expected: signal NUMBER");
            }
        } else if (verb == "end" || verb == "close" || verb == "snapshot") {
            if (verb == "close") e.kind = InputEvent::Kind::close;
            if (verb == "snapshot") e.kind = InputEvent::Kind::snapshot;
            if (!a.empty()) return fail("expected: " + verb);
        } else if (verb == "shot") {
            e.kind = InputEvent::Kind::screenshot;
            if (a.empty() || !b.empty()) return fail("expected: shot PICTURE.png");
            e.path = a;
        } else {
            return fail("unknown step \"" + verb + "\"");
        }
        out.push_back(e);
    }
    for (const InputEvent& e : out)
        queue(e);
    return true;
}

size_t HeadlessPC::pending_input() const {
    return host_->pending();
}

pc::Frame picture(pc::Machine& machine, bool with_cursor) {
    pc::Frame f;
    pc::scan_out(machine.vga(), f);
    // A frame of width 0 has no pixels to draw the pointer on. In mode 13h a mouse x of 320 falls
    // on picture column 160.
    if (with_cursor && f.width != 0 && machine.mouse_cursor_shown()) {
        // The driver reports mode 13h's x in a 640-wide space.
        const int x = machine.video_mode() == 0x13 ? machine.mouse_x() / 2 : machine.mouse_x();
        pc::draw_mouse_cursor(machine.vga(), f, x, machine.mouse_y());
    }
    return f;
}

pc::Frame HeadlessPC::frame(bool with_cursor) {
    return picture(*machine_, with_cursor);
}

// Stretches a frame to 4:3 by repeating or dropping pixels, without blending colours. The result
// is at least 640 wide: 320 x 200 becomes 640 x 480, and a 720-wide frame becomes 720 x 540. An
// empty frame stays empty.
pc::Frame to_four_by_three(const pc::Frame& f) {
    pc::Frame out;
    if (f.width == 0 || f.height == 0) return out;
    out.width = std::max<uint16_t>(f.width, 640);
    out.height = static_cast<uint16_t>(out.width * 3 / 4);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y) {
        // The division rounds down, so the source row stays below f.height: with 200 rows
        // stretched to 480, row 479 reads row 199. Columns work the same way.
        const uint32_t sy = y * f.height / out.height;
        for (uint32_t x = 0; x < out.width; ++x) {
            const uint32_t sx = x * f.width / out.width;
            out.pixels[static_cast<size_t>(y) * out.width + x] =
                f.pixels[static_cast<size_t>(sy) * f.width + sx];
        }
    }
    return out;
}

bool HeadlessPC::screenshot(const std::string& png_path, bool with_cursor) {
    // The pointer is drawn at the mode's own size, before the stretch, so it is scaled together
    // with the picture.
    const pc::Frame native = frame(with_cursor);
    if (native.width == 0) {
        std::fprintf(stderr, "headless: no picture to save in a text mode (%s)\n",
                     png_path.c_str());
        return false;
    }
    if (!write_png(to_four_by_three(native), png_path)) {
        std::fprintf(stderr, "headless: cannot write %s\n", png_path.c_str());
        return false;
    }
    return true;
}

const std::vector<pc::Tone>& HeadlessPC::tones() const {
    return machine_->tones();
}

// --- Pictures ---

namespace {

// The frame as 8-bit RGB rows for libpng; false for a frame without pixels.
bool rgb_image(const pc::Frame& frame, png_image& image, std::vector<uint8_t>& rgb) {
    // The pixel count must match the size, since libpng is later told only width and height and
    // reads that many pixels from rgb.
    if (frame.width == 0 || frame.height == 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
        return false;
    }
    // libpng's simplified interface expects the structure zeroed and its version set before use.
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = frame.width;
    image.height = frame.height;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(static_cast<size_t>(frame.width) * frame.height * 3);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        const uint32_t p = frame.pixels[i];
        // A pixel holds red, green and blue from bit 16 down, and the top byte is dropped:
        // 0x00FF8000 becomes 255, 128, 0.
        rgb[3 * i] = static_cast<uint8_t>(p >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(p >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(p);
    }
    return true;
}

}  // namespace

bool write_png(const pc::Frame& frame, const std::string& path) {
    png_image image;
    std::vector<uint8_t> rgb;
    if (!rgb_image(frame, image, rgb)) return false;
    // A row stride of 0 tells libpng that the rows follow each other without padding, as rgb_image
    // packs them.
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

bool encode_png(const pc::Frame& frame, std::vector<uint8_t>& png) {
    png_image image;
    std::vector<uint8_t> rgb;
    if (!rgb_image(frame, image, rgb)) return false;
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only works out the size needed; the second call below does the
    // writing.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    png.resize(size);
    const int ok = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    // The second call sets size to the bytes it wrote, so the vector is cut to the length of the
    // picture.
    png.resize(size);
    return ok != 0;
}

// A 64-bit FNV-1a hash for comparing pictures. Each value goes in low byte first by shifting, so
// the result does not depend on the machine's byte order. Width and height are mixed in as well,
// so the same pixels laid out as 2 x 3 and as 3 x 2 are hashed from different input.
uint64_t frame_hash(const pc::Frame& frame) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    };
    mix(frame.width, 2);
    mix(frame.height, 2);
    for (const uint32_t p : frame.pixels)
        mix(p, 4);
    return h;
}

// Saves the frame at its own size, without the 4:3 stretch, in TEST_OUTPUT_DIR, or in the current
// folder when that is unset or empty. The path is returned even if writing failed, which is only
// reported on stderr.
std::string save_test_picture(const pc::Frame& frame, const std::string& name) {
    const char* env = std::getenv("TEST_OUTPUT_DIR");
    std::filesystem::path dir = env != nullptr && *env != '\0' ? env : ".";
    std::error_code ec;
    // The error code form does not throw when the folder cannot be made; write_png then fails and
    // reports it.
    std::filesystem::create_directories(dir, ec);
    std::string path = (dir / (name + ".png")).string();
    if (!write_png(frame, path)) std::fprintf(stderr, "headless: cannot write %s\n", path.c_str());
    return path;
}

}  // namespace headless
