/*
 * Runs library calls on an emulated PC and aborts when one draws where it must not or works too
 * much. Session resets the library's globals, builds the machine and sets a mode, after which
 * check_slots puts counting wrappers into the driver table. Session::begin then records the clip
 * box, video memory and access count, the call runs through the wrappers, and Session::end
 * compares the outcome. The counters and the saved driver table are shared by the whole process,
 * so only one Session may be alive at a time. Bytes turns the input into arguments that suit the
 * current mode.
 */
#include "fuzz/harness.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <type_traits>

#include "platform/dos_inline.h"

namespace fuzz {

namespace {

// The library's globals as the program starts with them (all constant
// initialised, so these copies are taken before any input runs).
const GraphStateRecord pristine_state = GraphState;
// A text global added to the library has to appear here, in text_globals and in reset_globals, or
// its value carries over from one input to the next. The order of the fields must match the
// initialiser in text_globals, which fills them by position.
struct TextGlobals {
    int16_t text_x, text_y;
    uint16_t text_direction;
    float stroke_advance_x, stroke_advance_y, stroke_angle;
    Matrix3 glyph_matrix, position_matrix;
    float stroke_x, stroke_y, char_x, char_y;
    uint8_t stroke_colour;
};
TextGlobals text_globals() {
    return {text_x,       text_y,       text_direction,  stroke_advance_x, stroke_advance_y,
            stroke_angle, glyph_matrix, position_matrix, stroke_x,         stroke_y,
            char_x,       char_y,       stroke_colour};
}
const TextGlobals pristine_text = text_globals();

// GraphState contains the driver table, so this also removes the checking slots. The next mode set
// then starts from the table the program began with.
void reset_globals() {
    GraphState = pristine_state;
    const TextGlobals& t = pristine_text;
    text_x = t.text_x;
    text_y = t.text_y;
    text_direction = t.text_direction;
    stroke_advance_x = t.stroke_advance_x;
    stroke_advance_y = t.stroke_advance_y;
    stroke_angle = t.stroke_angle;
    glyph_matrix = t.glyph_matrix;
    position_matrix = t.position_matrix;
    stroke_x = t.stroke_x;
    stroke_y = t.stroke_y;
    char_x = t.char_x;
    char_y = t.char_y;
    stroke_colour = t.stroke_colour;
}

// The call being checked and what its slot calls did so far.
const char* current_call = "(set-up)";
uint64_t slot_calls = 0;
// Outside Session::run the limit is the largest possible value, so slot calls made between checked
// calls never fail on their number.
uint64_t slot_call_limit = UINT64_MAX;
int slot_depth = 0;  // a slot reaching another through the table counts once

// The driver's own slots, called by the checking ones installed in their
// place.
DriverTable real;

// The position in this list is the Index given to Checked in check_slots, so both must keep the
// same order.
constexpr const char* SLOT_NAMES[] = {
    "pixel_address", "put_pixel",          "draw_line", "begin_draw", "end_draw",
    "copy_block",    "copy_block_reverse", "get_pixel", "fill_rect",  "scan_border",
    "draw_char",     "get_image",          "put_image",
};

// The count is raised before the slot runs, so a call over the limit stops before it does its
// work. With a limit of 0 the first slot call fails.
void slot_started() {
    if (++slot_calls > slot_call_limit) {
        fail("more than " + std::to_string(slot_call_limit) + " driver slot calls");
    }
}

void slot_finished(int slot, uint64_t start) {
    const uint64_t work = dos::accesses() - start;
    if (work > SLOT_WORK) {
        fail(std::string(SLOT_NAMES[slot]) + " made " + std::to_string(work) +
             " port and memory accesses (at most " + std::to_string(SLOT_WORK) + ")");
    }
}

// Left undefined on purpose of matching: only a pointer to a DriverTable member function pointer
// selects the specialisation below.
template <auto Slot, int Index>
struct Checked;
// R and A are deduced from the slot's own type, so call has exactly the signature the table
// expects. Each slot gets its own static function, which can be stored there as a plain function
// pointer.
template <class R, class... A, R (*DriverTable::*Slot)(A...), int Index>
struct Checked<Slot, Index> {
    static R call(A... a) {
        // A slot reached from inside another goes straight to the driver. Its accesses then count
        // towards the outer slot, which is still being measured.
        if (slot_depth > 0) return (real.*Slot)(a...);
        slot_started();
        ++slot_depth;
        const uint64_t start = dos::accesses();
        if constexpr (std::is_void_v<R>) {
            (real.*Slot)(a...);
            --slot_depth;
            slot_finished(Index, start);
        } else {
            // The result is held until the depth is lowered and the work checked. A void slot has
            // nothing to hold, hence the separate branch chosen at compile time.
            const R result = (real.*Slot)(a...);
            --slot_depth;
            slot_finished(Index, start);
            return result;
        }
    }
};

// Puts the checking slots in front of the twelve public ones graphics_init
// installed. pixel_address stays: char_setup calls it.
void check_slots() {
    using PutPixel = Checked<&DriverTable::put_pixel, 1>;
    // A refused mode set leaves the table, and the checking slots, in place.
    if (GraphState.driver.put_pixel == &PutPixel::call) return;
    // The driver's slots must be saved before any is replaced. If real ever held the wrappers
    // themselves, a wrapper would call itself without end, which is what the early return above
    // prevents.
    real = GraphState.driver;
    DriverTable& d = GraphState.driver;
    d.put_pixel = &PutPixel::call;
    d.draw_line = &Checked<&DriverTable::draw_line, 2>::call;
    d.begin_draw = &Checked<&DriverTable::begin_draw, 3>::call;
    d.end_draw = &Checked<&DriverTable::end_draw, 4>::call;
    d.copy_block = &Checked<&DriverTable::copy_block, 5>::call;
    d.copy_block_reverse = &Checked<&DriverTable::copy_block_reverse, 6>::call;
    d.get_pixel = &Checked<&DriverTable::get_pixel, 7>::call;
    d.fill_rect = &Checked<&DriverTable::fill_rect, 8>::call;
    d.scan_border = &Checked<&DriverTable::scan_border, 9>::call;
    d.draw_char = &Checked<&DriverTable::draw_char, 10>::call;
    d.get_image = &Checked<&DriverTable::get_image, 11>::call;
    d.put_image = &Checked<&DriverTable::put_image, 12>::call;
}

}  // namespace

// The message names current_call, so that must still be set when a check fails. Aborting is what
// makes the fuzzer keep the input.
void fail(const std::string& message) {
    std::fprintf(stderr, "fuzz check failed in %s: %s\n", current_call, message.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {
// One copy of video memory for every session: taking a megabyte afresh for
// each input costs more than most inputs' calls.
std::vector<uint32_t>& snapshot() {
    // Each 32-bit word holds one byte of each of the four planes. Sessions refer to this one
    // vector, so a second Session alive at the same time would overwrite the first one's copy.
    static std::vector<uint32_t> words(pc::Vga::PLANE_SIZE);
    return words;
}
}  // namespace

Session::Session(uint8_t mode_type) : before_(snapshot()) {
    // The globals are reset before the machine exists, and the machine must exist before mode_set,
    // which works on its ports and memory.
    reset_globals();
    headless::Options options;
    options.clock_step_ns = 20'000;  // retrace and tick waits in a few hundred polls
    options.stuck_polls = 0;
    pc_ = std::make_unique<headless::HeadlessPC>(options);
    const uint64_t start = dos::accesses();
    mode_set(static_cast<uint8_t>(mode_type % 7), 0);
    // Setting a mode cannot be done without port or memory accesses. A counter that has not moved
    // means counting is switched off, and then every work limit would pass unnoticed.
    if (dos::accesses() == start) fail("built without DOS_COUNT_ACCESSES: work is not counted");
}

Session::~Session() {
    pc_.reset();
    reset_globals();
}

// The mode type is not reduced here, so values that graphics_init refuses can be tried. The
// wrappers go in after the run, because a successful mode set replaces the table and would discard
// them.
void Session::mode_set(uint8_t mode_type, uint8_t keep_screen) {
    run("graphics_init", Effect::any, 1, [&] { graphics_init(mode_type, keep_screen); });
    check_slots();
}

void Session::begin(const char* name, Effect effect, uint64_t max_slot_calls) {
    current_call = name;
    effect_ = effect;
    clipping_ = GraphState.clip_enabled != 0;
    // The box is taken before the call, since the call may change ClipRect itself. Both ends are
    // inclusive: a clip box from (-10, -10) to (700, 500) on a 640 x 480 virtual screen becomes
    // (0, 0) to (639, 479). A box wholly off the screen ends up with its end before its start, so
    // no pixel counts as inside.
    box_ = {std::max<int16_t>(GraphState.clip_x0, 0), std::max<int16_t>(GraphState.clip_y0, 0),
            std::min(GraphState.clip_x1, GraphState.virtual_max_x),
            std::min(GraphState.clip_y1, GraphState.virtual_max_y)};
    if (effect == Effect::virtual_screen) {
        box_ = {0, 0, GraphState.virtual_max_x, GraphState.virtual_max_y};
        clipping_ = true;
    }
    // Nothing to compare after a call that may change anything.
    compare_ = effect != Effect::any && (effect != Effect::clipped || clipping_);
    if (compare_) {
        std::memcpy(before_.data(), machine().vga().planes(), before_.size() * sizeof(uint32_t));
    }
    slot_calls = 0;
    slot_call_limit = max_slot_calls;
    // Read last, so that nothing done in preparing the check is charged to the call.
    accesses_at_start_ = dos::accesses();
}

void Session::end() {
    const uint64_t work = dos::accesses() - accesses_at_start_;
    // The extra 1 pays for what the library does outside its slots, and lets a call without slot
    // calls do some work. Three slot calls allow four times SLOT_WORK.
    const uint64_t allowed = (slot_calls + 1) * SLOT_WORK;
    if (work > allowed) {
        fail(std::to_string(work) + " port and memory accesses in " + std::to_string(slot_calls) +
             " slot calls (at most " + std::to_string(allowed) + ")");
    }
    // This must come before current_call is reset, or a failure would be reported under the wrong
    // name.
    check_changes();
    slot_call_limit = UINT64_MAX;
    current_call = "(between calls)";
}

// Every changed pixel is placed by the memory layout of the mode alone:
// planar, bit 7 - x mod 8 of byte y x bytes_per_line + x / 8 of each plane;
// packed, byte y x bytes_per_line + x of chain-4 memory, whose plane word i
// holds bytes 4i to 4i + 3 (the card's linear layout) or i to i + 3 (mode
// 13h, where only every fourth word is used).
void Session::check_changes() {
    if (!compare_) return;
    const uint32_t* now = machine().vga().planes();
    if (std::memcmp(before_.data(), now, before_.size() * sizeof(uint32_t)) == 0) return;
    if (effect_ == Effect::none) fail("video memory changed");
    // The row length is read after the call while the box dates from before it, so the two fit
    // together only if the call leaves the memory layout alone.
    const uint32_t line = GraphState.bytes_per_line;
    const bool packed = GraphState.packed_mode == 1;
    const uint32_t word_bytes =
        machine().vga().decoded().layout == pc::Layout::chain4_interleaved ? 1 : 4;
    uint64_t outside = 0;
    int32_t first_x = 0, first_y = 0;
    const auto place = [&](uint32_t x, uint32_t y) {
        // The lower bounds are never negative and can be compared unsigned. The upper ones can be,
        // for a box left of or above the screen, so they are compared signed: cast to unsigned, an
        // end of -1 would let every pixel through.
        const bool in = x >= static_cast<uint32_t>(box_.x0) &&
                        y >= static_cast<uint32_t>(box_.y0) && static_cast<int32_t>(x) <= box_.x1 &&
                        static_cast<int32_t>(y) <= box_.y1;
        if (in) return;
        if (outside++ == 0) {
            first_x = static_cast<int32_t>(x);
            first_y = static_cast<int32_t>(y);
        }
    };
    const uint32_t* was = before_.data();
    const auto row_inside = [&](uint32_t y, uint32_t x_first, uint32_t x_last) {
        return y >= static_cast<uint32_t>(box_.y0) && static_cast<int32_t>(y) <= box_.y1 &&
               x_first >= static_cast<uint32_t>(box_.x0) && static_cast<int32_t>(x_last) <= box_.x1;
    };
    for (uint32_t i = 0; i < before_.size(); ++i) {
        const uint32_t d = was[i] ^ now[i];
        if (d == 0) continue;
        // Most changed words lie wholly inside: 4 pixels of one row (packed),
        // or 8 pixels of one row in each plane (planar).
        if (packed) {
            const uint32_t a = word_bytes * i;
            // The first test keeps out words that run past the end of a row. With 322 bytes per
            // line, address 320 gives 323, which is not below 322, so its bytes are placed one by
            // one below.
            if (a % line + 3 < line && row_inside(a / line, a % line, a % line + 3)) continue;
        } else if (row_inside(i / line, i % line * 8, i % line * 8 + 7)) {
            continue;
        }
        if (packed) {
            for (uint32_t p = 0; p < 4; ++p) {
                const uint32_t a = word_bytes * i + p;
                if ((d >> (8 * p)) & 0xFF) place(a % line, a / line);
            }
            continue;
        }
        // A pixel counts as changed if its bit differs in any plane, so the four bytes are folded
        // into one. A difference of 0x00200001 gives 0x21, which is k = 2 and k = 7. In word 165
        // at 80 bytes per line those are x = 42 and x = 47 of row 2.
        const uint32_t bits = (d | d >> 8 | d >> 16 | d >> 24) & 0xFF;
        for (uint32_t k = 0; k < 8; ++k) {
            if (bits & (0x80u >> k)) place(i % line * 8 + k, i / line);
        }
    }
    if (outside != 0) {
        fail(std::to_string(outside) + " pixels changed outside (" + std::to_string(box_.x0) +
             ", " + std::to_string(box_.y0) + ") - (" + std::to_string(box_.x1) + ", " +
             std::to_string(box_.y1) + "), the first at (" + std::to_string(first_x) + ", " +
             std::to_string(first_y) + ")");
    }
}

// Past the end this keeps returning 0 and never reads further, so decoders need no length checks
// of their own.
uint8_t Bytes::u8() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
}

uint16_t Bytes::u16() {
    // The low byte is read in a statement of its own because the two operands of | have no fixed
    // order of evaluation. Bytes 0x34, 0x12 give 0x1234.
    const uint8_t low = u8();
    return static_cast<uint16_t>(low | (u8() << 8));
}

int16_t Bytes::coord() {
    const uint8_t b = u8();
    // The top two bits choose the kind of coordinate. The first kind gives -8 to 55 from a single
    // byte.
    switch (b >> 6) {
        case 0:
            return static_cast<int16_t>((b & 0x3F) - 8);
        case 1: {
            // With a largest virtual coordinate of 639 the span is 703, so results run from -32 to
            // 670, a little beyond the screen on both sides.
            const int32_t span = std::max(GraphState.virtual_max_x, GraphState.virtual_max_y) + 64;
            return static_cast<int16_t>(u16() % span - 32);
        }
        case 2: {
            const int16_t edges[] = {INT16_MIN,
                                     INT16_MIN + 1,
                                     -1,
                                     0,
                                     INT16_MAX,
                                     INT16_MAX - 1,
                                     GraphState.max_x,
                                     static_cast<int16_t>(GraphState.max_x + 1),
                                     GraphState.max_y,
                                     static_cast<int16_t>(GraphState.max_y + 1),
                                     GraphState.virtual_max_x,
                                     static_cast<int16_t>(GraphState.virtual_max_x + 1),
                                     GraphState.virtual_max_y,
                                     static_cast<int16_t>(GraphState.virtual_max_y + 1),
                                     -12012,
                                     12012};
            // The low four bits index all 16 entries, so the table must keep that length. It is
            // rebuilt for each call because the screen sizes change with the mode.
            return edges[b & 0x0F];
        }
        default:
            return static_cast<int16_t>(u16());
    }
}

float Bytes::real() {
    const uint8_t b = u8();
    // Bytes below 0xC0 give -32.0 to 63.5 in steps of a half: 0x41 gives 0.5. Higher ones are
    // followed by four bytes holding the bit pattern, lowest first.
    if (b < 0xC0) return static_cast<float>(static_cast<int>(b) - 0x40) / 2.0f;
    uint32_t bits = u16();
    bits |= uint32_t{u16()} << 16;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::string Bytes::text(size_t max) {
    std::string s;
    while (s.size() < max && !empty()) {
        const char c = static_cast<char>(u8());
        if (c == '\0') break;
        s += c;
    }
    return s;
}

namespace {
// The process's own folder for the files the loaders read.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char name[] = "/tmp/strokefont-fuzz-XXXXXX";
        if (mkdtemp(name) == nullptr) fail("cannot make a temporary folder");
        path_ = name;
    }
    ~TempFolder() {
        // The overload with an error code does not throw on a file system error, which matters in
        // a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};
}  // namespace

std::string write_temp_file(const char* name, const uint8_t* data, size_t size) {
    // The folder is made on the first call and then reused. Opening with "wb" empties an existing
    // file, so a name used again holds only the new bytes.
    static TempFolder folder;
    std::string path = folder.path() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fail("cannot write " + path);
    // fwrite returns 0 for an empty item, which would look like a failure, so size 0 is handled
    // apart.
    const bool written = size == 0 || std::fwrite(data, size, 1, f) == 1;
    // fclose comes first in the condition so that the file is closed even after a failed write. It
    // also reports errors that appear only when buffered bytes are written out.
    if (std::fclose(f) != 0 || !written) fail("cannot write " + path);
    return path;
}

}  // namespace fuzz
