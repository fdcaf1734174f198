// The machine's runs of drawing accesses (dos::planar_run, dos::packed_run)
// against the separate dos calls they stand for.
//
// Two machines start alike: a ModeType set by graphics_init, noise in video
// memory, and an adapter state that is either the drivers' drawing state or
// a random one (write modes, read modes, functions, masks, memory maps,
// banks, register sets, the selected indices). The same random accesses are
// then made on one machine through a run and on the other one call at a
// time. Both must end alike in everything a program or a host can see:
// video memory and RAM, the latches, every register, the decoded state, the
// dirty mark, the clock, and what each exchange returned; with the port
// trace on, the same writes in the same order. Every ModeType, the trace on
// and off.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graphics/core/internal.h"
#include "hosts/headless/headless.h"
#include "platform/vga_ports.h"
#include "tests/machine_state.h"

namespace {

namespace port = pc::vga_port;
namespace gc = pc::vga_gc;
namespace seq = pc::vga_seq;

// One access of a run, and how the separate calls make it.
struct Access {
    enum Kind : uint8_t {
        gc_write,
        gc_index,
        gc_data,
        gc_data_changed,
        exchange,
        self_move,
        seq_write,
        store,
        mask_exchanges
    } kind;
    uint16_t seg = 0, off = 0;
    uint8_t a = 0, b = 0;  // index and value, or the exchanged / stored value
    uint32_t count = 0;
    // gc_data_changed: the bit mask as the program knows it, -1 for not
    // known; THE_BIT_MASK until with_bit_masks puts the register's value in.
    int last = -1;
    // mask_exchanges over off..count (the last offset): the exchanges, each
    // an offset and a mask.
    std::vector<std::pair<uint16_t, uint8_t>> steps = {};
};
constexpr int THE_BIT_MASK = -2;
// a of a gc_data_changed: its value is the bit mask's (no write).
constexpr uint8_t SAME_VALUE = 1;

using Rng = std::mt19937;

uint32_t below(Rng& rng, uint32_t n) {
    return static_cast<uint32_t>(rng() % n);
}

// Segments: mostly the video windows the drivers use, sometimes one that
// ends inside them, one past them, or plain RAM.
uint16_t pick_segment(Rng& rng) {
    constexpr uint16_t SEGMENTS[] = {0xA000, 0xA000, 0xA000, 0xB000,
                                     0xA800, 0x9F00, 0xB800, 0x1000};
    return SEGMENTS[below(rng, std::size(SEGMENTS))];
}

// Offsets: anywhere, or near either end of the segment.
uint16_t pick_offset(Rng& rng) {
    switch (below(rng, 4)) {
        case 0:
            return static_cast<uint16_t>(0xFFFF - below(rng, 40));
        case 1:
            return static_cast<uint16_t>(below(rng, 40));
        default:
            return static_cast<uint16_t>(rng());
    }
}

uint32_t pick_count(Rng& rng) {
    switch (below(rng, 6)) {
        case 0:
            return below(rng, 3);  // 0, 1, 2
        case 1:
            return 1 + below(rng, 2000);
        default:
            return 1 + below(rng, 100);
    }
}

// A round of a few accesses (a quarter of them) or of many.
size_t round_length(Rng& rng) {
    return below(rng, 4) == 0 ? 1 + below(rng, 3) : below(rng, 80);
}

// A stretch of a segment (up to its last byte now and then) and exchanges
// in it, at its ends too: masks mostly new, a third kept from the exchange
// before, empty ones in a quarter of the stretches; now and then no
// exchange at all.
Access mask_exchanges(Rng& rng) {
    Access x{Access::mask_exchanges, pick_segment(rng), pick_offset(rng)};
    const uint32_t room = 0xFFFFu - x.off;
    x.count = x.off + (below(rng, 4) == 0 ? room : std::min(room, below(rng, 3000)));
    const bool empties = below(rng, 4) == 0;
    uint8_t mask = static_cast<uint8_t>(rng());
    for (uint32_t i = below(rng, 6) == 0 ? 0 : 1 + below(rng, 60); i > 0; --i) {
        if (below(rng, 3) != 0) mask = static_cast<uint8_t>(rng());
        if (mask == 0 && !empties) mask = 0x80;
        const uint32_t at = x.off + below(rng, x.count - x.off + 1);
        x.steps.emplace_back(
            below(rng, 8) == 0 ? static_cast<uint16_t>(x.count) : static_cast<uint16_t>(at), mask);
    }
    return x;
}

std::vector<Access> planar_accesses(Rng& rng) {
    std::vector<Access> out(round_length(rng));
    for (Access& x : out) {
        const uint32_t r = below(rng, 100);
        if (r < 5) {
            constexpr uint8_t INDICES[] = {gc::BIT_MASK, gc::BIT_MASK, gc::SET_RESET, gc::MODE,
                                           0x4B};
            x = {Access::gc_index, 0, 0, INDICES[below(rng, std::size(INDICES))]};
        } else if (r < 30) {
            x = {Access::gc_data, 0, 0, 0, static_cast<uint8_t>(rng())};
        } else if (r < 50) {
            // Mostly the bit mask and set/reset, the registers a run keeps.
            constexpr uint8_t INDICES[] = {gc::BIT_MASK,  gc::BIT_MASK, gc::SET_RESET,
                                           gc::SET_RESET, gc::MODE,     gc::ROTATE,
                                           gc::READ_MAP,  0x18,         gc::ENABLE_SET_RESET};
            x = {Access::gc_write, 0, 0, INDICES[below(rng, std::size(INDICES))],
                 static_cast<uint8_t>(rng())};
        } else if (r < 80) {
            x = {Access::exchange, pick_segment(rng), pick_offset(rng)};
        } else if (r < 88) {
            // A bit mask that may repeat, the program knowing the register
            // or not.
            const uint8_t same = below(rng, 2) ? SAME_VALUE : 0;
            x = {Access::gc_data_changed,          0, 0, same, static_cast<uint8_t>(rng()), 0,
                 below(rng, 4) ? THE_BIT_MASK : -1};
        } else if (r < 94) {
            x = {Access::self_move, pick_segment(rng), pick_offset(rng), 0, 0, pick_count(rng)};
        } else {
            x = mask_exchanges(rng);
        }
    }
    return out;
}

std::vector<Access> packed_accesses(Rng& rng) {
    std::vector<Access> out(round_length(rng));
    Access last{Access::exchange, 0xA000, static_cast<uint16_t>(rng())};  // the last exchange
    for (Access& x : out) {
        const uint32_t r = below(rng, 100);
        if (r < 25) {
            // Mostly the bank register, banks up to the last one (15) in half
            // of them; the version register switches register sets.
            constexpr uint8_t INDICES[] = {
                seq::MODE_CONTROL_1, seq::MODE_CONTROL_1, seq::MODE_CONTROL_1, seq::MODE_CONTROL_1,
                seq::VERSION,        seq::MAP_MASK,       seq::MODE_CONTROL_2, 0x1E};
            const uint8_t index = INDICES[below(rng, std::size(INDICES))];
            const uint8_t value = index == seq::MODE_CONTROL_1 && below(rng, 2)
                                      ? pc::vga_bank::register_value(static_cast<uint8_t>(rng()))
                                      : static_cast<uint8_t>(rng());
            x = {Access::seq_write, 0, 0, index, value};
        } else if (r < 80) {
            x = {Access::exchange, pick_segment(rng), pick_offset(rng), 0,
                 static_cast<uint8_t>(rng())};
            last = x;
        } else if (r < 90) {
            x = {
                Access::store,  pick_segment(rng), pick_offset(rng), 0, static_cast<uint8_t>(rng()),
                pick_count(rng)};
        } else {
            // Over the bytes next to the last exchange, whose word the latches
            // may still be loading lazily.
            x = {Access::store,
                 last.seg,
                 static_cast<uint16_t>(last.off - below(rng, 6)),
                 0,
                 static_cast<uint8_t>(rng()),
                 1 + below(rng, 9)};
        }
    }
    return out;
}

// The accesses with the bit mask register's value (from `bit_mask` and
// `index` on, as the accesses change them) where a gc_data_changed takes it.
std::vector<Access> with_bit_masks(std::vector<Access> accesses, uint8_t bit_mask, uint8_t index) {
    for (Access& x : accesses) {
        switch (x.kind) {
            case Access::gc_write:
                index = x.a & pc::GC_INDEX_BITS;
                if (index == gc::BIT_MASK) bit_mask = x.b;
                break;
            case Access::gc_index:
                index = x.a & pc::GC_INDEX_BITS;
                break;
            case Access::gc_data:
                if (index == gc::BIT_MASK) bit_mask = x.b;
                break;
            case Access::gc_data_changed:
                if (x.a == SAME_VALUE) x.b = bit_mask;
                if (x.last == THE_BIT_MASK) x.last = bit_mask;
                if (x.b != x.last && index == gc::BIT_MASK) bit_mask = x.b;
                break;
            case Access::mask_exchanges:
                if (!x.steps.empty() && index == gc::BIT_MASK) bit_mask = x.steps.back().second;
                break;
            default:
                break;
        }
    }
    return accesses;
}

// The separate calls, one access at a time; what the exchanges returned.
std::vector<uint8_t> make_separately(const std::vector<Access>& accesses) {
    std::vector<uint8_t> read;
    for (const Access& x : accesses) {
        switch (x.kind) {
            case Access::gc_write:
                dos::outpw(port::GC_INDEX, static_cast<uint16_t>(x.b << 8 | x.a));
                break;
            case Access::gc_index:
                dos::outp(port::GC_INDEX, x.a);
                break;
            case Access::gc_data:
                dos::outp(port::GC_DATA, x.b);
                break;
            case Access::gc_data_changed:
                if (x.b != x.last) dos::outp(port::GC_DATA, x.b);
                break;
            case Access::seq_write:
                dos::outpw(port::SEQ_INDEX, static_cast<uint16_t>(x.b << 8 | x.a));
                break;
            case Access::exchange:
                read.push_back(dos::xchgb(x.seg, x.off, x.b));
                break;
            case Access::self_move:
                dos::rep_movsb(x.seg, x.off, x.seg, x.off, x.count);
                break;
            case Access::store:
                dos::rep_stosb(x.seg, x.off, x.b, x.count);
                break;
            case Access::mask_exchanges: {
                int last = -1;
                for (const auto& [off, mask] : x.steps) {
                    if (mask != last) dos::outp(port::GC_DATA, mask);
                    last = mask;
                    (void)dos::xchgb(x.seg, off, 0);
                }
                break;
            }
        }
    }
    return read;
}

std::vector<uint8_t> make_planar_run(const std::vector<Access>& accesses) {
    std::vector<uint8_t> read;
    dos::planar_run([&](auto& run) {
        for (const Access& x : accesses) {
            switch (x.kind) {
                case Access::gc_write:
                    run.gc_write(x.a, x.b);
                    break;
                case Access::gc_index:
                    run.gc_index(x.a);
                    break;
                case Access::gc_data:
                    run.gc_data(x.b);
                    break;
                case Access::gc_data_changed:
                    run.gc_data_changed(x.b, x.last);
                    break;
                case Access::exchange:
                    read.push_back(run.exchange(x.seg, x.off));
                    break;
                case Access::self_move:
                    run.self_move(x.seg, x.off, x.count);
                    break;
                case Access::mask_exchanges:
                    run.mask_exchanges(x.seg, x.off, static_cast<uint16_t>(x.count),
                                       [&](auto& exchanges) {
                                           for (const auto& [off, mask] : x.steps)
                                               exchanges.mask_exchange(off, mask);
                                       });
                    break;
                default:
                    FAIL() << "not a planar access";
            }
        }
    });
    return read;
}

std::vector<uint8_t> make_packed_run(const std::vector<Access>& accesses) {
    std::vector<uint8_t> read;
    dos::packed_run([&](auto& run) {
        for (const Access& x : accesses) {
            switch (x.kind) {
                case Access::seq_write:
                    run.seq_write(x.a, x.b);
                    break;
                case Access::exchange:
                    read.push_back(run.exchange(x.seg, x.off, x.b));
                    break;
                case Access::store:
                    run.store(x.seg, x.off, x.b, x.count);
                    break;
                default:
                    FAIL() << "not a packed access";
            }
        }
    });
    return read;
}

// The adapter state both machines start from: every register as the mode
// set leaves it, then the drawing state the driver's begin_draw leaves,
// under replace (half the cases) or another write_op (a quarter), or with
// random write and read registers, map mask and memory map on top; random
// set/reset and bit mask (full in half the cases, as the packed driver
// draws); a random bank in the new register set, which is sometimes left;
// usually the index each run expects selected; loaded latches.
void prepare(Rng rng, uint8_t mode_type) {
    // Every register as the mode set programs it, video memory kept.
    constexpr uint8_t BIOS_MODES[] = {0x10, 0x12, 0x13, 0x5C, 0x5D, 0x5B, 0x5F};
    set_mode(mode_type, BIOS_MODES[mode_type], 1);
    pc::Vga& vga = dos::machine().vga();
    for (uint32_t i = 0; i < 0x6000; ++i)
        vga.set_plane_byte(static_cast<int>(rng() % 4), rng() % pc::Vga::PLANE_SIZE,
                           static_cast<uint8_t>(rng()));
    const uint32_t kind = below(rng, 4);  // 0, 1: replace; 2: another write_op; 3: random
    GraphState.write_op = static_cast<uint8_t>(kind < 2 ? 0 : (1 + below(rng, 3)) << 3);
    GraphState.driver.begin_draw();
    const auto gc_set = [](uint8_t index, uint8_t value) {
        dos::outpw(port::GC_INDEX, static_cast<uint16_t>(value << 8 | index));
    };
    const auto seq_set = [](uint8_t index, uint8_t value) {
        dos::outpw(port::SEQ_INDEX, static_cast<uint16_t>(value << 8 | index));
    };
    const auto gc_set_map = [&] {
        constexpr uint8_t MAPS[] = {0x05, 0x05, 0x01, 0x09, 0x0D};
        gc_set(gc::MISC, MAPS[below(rng, std::size(MAPS))]);
    };
    if (kind < 3 && below(rng, 4) == 0) gc_set_map();  // the BIOS's 128 KB map, say
    if (kind == 3) {
        gc_set(gc::MODE, static_cast<uint8_t>(below(rng, 4) | (below(rng, 3) == 0 ? 0x08 : 0)));
        gc_set(gc::ROTATE, static_cast<uint8_t>(rng() & 0x1F));
        gc_set(gc::ENABLE_SET_RESET, below(rng, 2) ? pc::ALL_PLANES : static_cast<uint8_t>(rng()));
        gc_set(gc::READ_MAP, static_cast<uint8_t>(rng()));
        gc_set(gc::COLOUR_COMPARE, static_cast<uint8_t>(rng()));
        gc_set(gc::DONT_CARE, static_cast<uint8_t>(rng()));
        seq_set(seq::MAP_MASK, below(rng, 2) ? pc::ALL_PLANES : static_cast<uint8_t>(rng()));
        gc_set_map();
    }
    gc_set(gc::SET_RESET, static_cast<uint8_t>(rng()));
    gc_set(gc::BIT_MASK, below(rng, 2) ? 0xFF : static_cast<uint8_t>(rng()));
    dos::outp(port::SEQ_INDEX, seq::VERSION);
    (void)dos::inp(port::SEQ_DATA);
    // Banks of the screen, the last two of video memory, or any value.
    constexpr uint8_t BANKS[] = {0x02, 0x03, 0x00, 0x01, 0x06, 0x0C, 0x0D};
    seq_set(seq::MODE_CONTROL_1,
            below(rng, 4) ? BANKS[below(rng, std::size(BANKS))] : static_cast<uint8_t>(rng()));
    if (mode_type < 2 || below(rng, 4) == 0) seq_set(seq::VERSION, 0);
    constexpr uint8_t GC_INDICES[] = {gc::BIT_MASK, gc::BIT_MASK, gc::BIT_MASK, gc::SET_RESET,
                                      gc::MODE};
    dos::outp(port::GC_INDEX, GC_INDICES[below(rng, std::size(GC_INDICES))]);
    dos::outp(port::SEQ_INDEX, below(rng, 2) ? seq::MODE_CONTROL_1 : seq::MAP_MASK);
    (void)dos::peekb(0xA000, static_cast<uint16_t>(rng()));
    vga.clear_dirty();
}

// What the two ways of making the accesses must agree on: the machine, and
// what each exchange returned.
struct State {
    MachineState machine;
    std::vector<uint8_t> read;
};

State state_of(headless::HeadlessPC& pc, std::vector<uint8_t> read) {
    return {machine_state(pc), std::move(read)};
}

void expect_same(const State& run, const State& calls, const std::string& what) {
    ASSERT_EQ(run.read, calls.read) << what << ": bytes the exchanges read";
    expect_same_machine(run.machine, calls.machine, what, "the calls");
}

using Case = TracedMode;

class drawing_runs : public testing::TestWithParam<Case> {
  protected:
    // Makes rounds of random accesses both ways, each round from a freshly
    // prepared pair of machines.
    template <class Generate, class MakeRun>
    void compare(uint32_t seed, Generate generate, MakeRun make_run) {
        const Case c = GetParam();
        headless::HeadlessPC by_run, by_calls;
        for (headless::HeadlessPC* pc : {&by_run, &by_calls}) {
            dos::attach(&pc->machine());
            ASSERT_NE(graphics_init(c.mode_type, 0), 0);
        }
        Rng rng(seed + c.mode_type);
        for (int round = 0; round < 150; ++round) {
            const uint32_t state_seed = static_cast<uint32_t>(rng());
            std::vector<Access> accesses = generate(rng);
            const std::string what = "ModeType " + std::to_string(c.mode_type) +
                                     (c.traced ? " traced" : " untraced") + ", round " +
                                     std::to_string(round);
            std::vector<uint8_t> read[2];
            headless::HeadlessPC* pcs[2] = {&by_run, &by_calls};
            for (int i = 0; i < 2; ++i) {
                dos::attach(&pcs[i]->machine());
                prepare(Rng(state_seed), c.mode_type);
                if (i == 0) {
                    const pc::VgaRegisters& r = pcs[0]->machine().vga().registers();
                    accesses = with_bit_masks(std::move(accesses), r.gc[gc::BIT_MASK],
                                              r.gc_index & pc::GC_INDEX_BITS);
                }
                pcs[i]->machine().clear_port_trace();
                pcs[i]->machine().trace_ports(c.traced);
                read[i] = i == 0 ? make_run(accesses) : make_separately(accesses);
                pcs[i]->machine().trace_ports(false);
            }
            expect_same(state_of(by_run, read[0]), state_of(by_calls, read[1]), what);
            if (HasFatalFailure()) return;
        }
    }
};

TEST_P(drawing_runs, a_planar_run_equals_its_separate_calls) {
    compare(1001, planar_accesses, make_planar_run);
}

TEST_P(drawing_runs, a_packed_run_equals_its_separate_calls) {
    compare(2002, packed_accesses, make_packed_run);
}

// Edges the random rounds reach seldom, each from the drawing state with a
// setting of its own, both runs' accesses in turn.
TEST_P(drawing_runs, runs_at_the_edges_equal_their_separate_calls) {
    struct Edge {
        const char* name;
        void (*setup)();
        std::vector<Access> planar, packed;
    };
    static const auto new_set_bank = [](uint8_t bank) {
        dos::outp(port::SEQ_INDEX, seq::VERSION);
        (void)dos::inp(port::SEQ_DATA);
        dos::outpw(port::SEQ_INDEX, static_cast<uint16_t>(pc::vga_bank::register_value(bank) << 8 |
                                                          seq::MODE_CONTROL_1));
    };
    const Edge edges[] = {
        // The last bank under the 128 KB map: its upper half would lie past
        // the end of video memory, so it wraps to the first bank.
        {"last bank, 128 KB map",
         [] {
             dos::outpw(port::GC_INDEX, 0x0100 | gc::MISC);
             new_set_bank(14);
         },
         {{Access::exchange, 0xB000, 0x0010},
          {Access::self_move, 0xAFFF, 0xFFF0, 0, 0, 0x40},
          {Access::mask_exchanges,
           0xB000,
           0x0000,
           0,
           0,
           0xFFFF,
           -1,
           {{0x0010, 0x81}, {0xFFFF, 0x81}, {0x0000, 0x7E}}}},
         {{Access::exchange, 0xB000, 0x0010, 0, 7},
          {Access::seq_write, 0, 0, seq::MODE_CONTROL_1, pc::vga_bank::register_value(15)},
          {Access::exchange, 0xB000, 0x0010, 0, 8},
          {Access::store, 0xB000, 0xFFF0, 0, 9, 0x40},
          {Access::exchange, 0xA000, 0xFFFF, 0, 6},
          {Access::seq_write, 0, 0, seq::MODE_CONTROL_1, pc::vga_bank::register_value(14)},
          {Access::exchange, 0xB000, 0x0011, 0, 5}}},
        // Runs that wrap their offset at the end of the segment.
        {"offsets wrapping in the segment",
         [] { new_set_bank(1); },
         {{Access::gc_data, 0, 0, 0, 0x3C},
          {Access::self_move, 0xA000, 0xFFFE, 0, 0, 5},
          {Access::mask_exchanges,
           0xA000,
           0xFFF0,
           0,
           0,
           0xFFFF,
           -1,
           {{0xFFFF, 0x01}, {0xFFF0, 0x02}}},
          {Access::mask_exchanges,
           0xAFFF,
           0xFFF0,
           0,
           0,
           0xFFFF,
           -1,
           {{0xFFFF, 0x04}, {0xFFF0, 0x04}}}},
         {{Access::store, 0xA000, 0xFFFE, 0, 3, 5}, {Access::exchange, 0xA000, 0xFFFF, 0, 4}}},
        // A data write while another index is selected reaches that register.
        {"data write to another index",
         [] {
             new_set_bank(0);
             dos::outp(port::GC_INDEX, gc::MODE);
         },
         {{Access::mask_exchanges,
           0xA000,
           0x0100,
           0,
           0,
           0x0110,
           -1,
           {{0x0100, 0x08}, {0x0101, 0x08}, {0x0102, 0x00}}},
          {Access::gc_data, 0, 0, 0, 0x01},
          {Access::exchange, 0xA000, 0x0100},
          {Access::gc_write, 0, 0, gc::MODE, 0x00},
          {Access::gc_write, 0, 0, gc::BIT_MASK, 0x81},
          {Access::exchange, 0xA000, 0x0101}},
         {{Access::seq_write, 0, 0, seq::VERSION, 0x00},
          {Access::seq_write, 0, 0, seq::MODE_CONTROL_1, 0x03},
          {Access::exchange, 0xA000, 0x0100, 0, 1}}},
        // Outside the map and outside video memory.
        {"outside the map",
         [] { new_set_bank(0); },
         {{Access::exchange, 0xB000, 0x0000},
          {Access::exchange, 0x1000, 0x0020},
          {Access::self_move, 0x1000, 0x0000, 0, 0, 8},
          {Access::mask_exchanges, 0xB000, 0x0000, 0, 0, 0x0020, -1, {{0x0010, 0xF0}}},
          // A segment that ends past the map (AFFF:0010 is B000:0000), its
          // bytes on either side, in a colour that shows.
          {Access::gc_write, 0, 0, gc::SET_RESET, 0x0B},
          {Access::gc_index, 0, 0, gc::BIT_MASK},
          {Access::mask_exchanges,
           0xAFFF,
           0x0000,
           0,
           0,
           0x0010,
           -1,
           {{0x000F, 0x11}, {0x0010, 0x22}}},
          {Access::mask_exchanges, 0x1000, 0x0000, 0, 0, 0x0020, -1, {{0x0020, 0x0F}}},
          {Access::exchange, 0xA000, 0x0000}},
         {{Access::exchange, 0xB000, 0x0000, 0, 1},
          {Access::exchange, 0x1000, 0x0020, 0, 2},
          {Access::store, 0x1000, 0x0000, 0, 3, 8},
          {Access::exchange, 0xA000, 0x0000, 0, 4}}},
    };
    const Case c = GetParam();
    headless::HeadlessPC by_run, by_calls;
    headless::HeadlessPC* pcs[2] = {&by_run, &by_calls};
    for (const Edge& edge : edges) {
        for (const bool packed : {false, true}) {
            const std::vector<Access>& accesses = packed ? edge.packed : edge.planar;
            std::vector<uint8_t> read[2];
            for (int i = 0; i < 2; ++i) {
                dos::attach(&pcs[i]->machine());
                ASSERT_NE(graphics_init(c.mode_type, 0), 0);
                GraphState.write_op = WRITE_REPLACE;
                GraphState.driver.begin_draw();
                dos::outpw(port::GC_INDEX, 0xFF00 | gc::BIT_MASK);
                edge.setup();
                pcs[i]->machine().vga().clear_dirty();
                pcs[i]->machine().clear_port_trace();
                pcs[i]->machine().trace_ports(c.traced);
                read[i] = i == 1   ? make_separately(accesses)
                          : packed ? make_packed_run(accesses)
                                   : make_planar_run(accesses);
                pcs[i]->machine().trace_ports(false);
            }
            expect_same(state_of(by_run, read[0]), state_of(by_calls, read[1]),
                        std::string(edge.name) + (packed ? ", packed run" : ", planar run") +
                            ", ModeType " + std::to_string(c.mode_type));
            if (HasFatalFailure()) return;
        }
    }
}

// A row in one call (dos::try_planar_row) against the separate calls it
// stands for: random rows (edges present or not, masks, middles of any
// length, at the segment's end and past the map) from the same random
// states. Where it declines (the trace on, a row the machine has no fast
// case for) it must have done nothing, and the separate calls follow.
TEST_P(drawing_runs, a_planar_row_equals_its_separate_calls) {
    const Case c = GetParam();
    headless::HeadlessPC by_row, by_calls;
    headless::HeadlessPC* pcs[2] = {&by_row, &by_calls};
    for (headless::HeadlessPC* pc : pcs) {
        dos::attach(&pc->machine());
        ASSERT_NE(graphics_init(c.mode_type, 0), 0);
    }
    Rng rng(3003 + c.mode_type);
    int taken = 0;
    for (int round = 0; round < 300; ++round) {
        const uint32_t state_seed = static_cast<uint32_t>(rng());
        const uint16_t seg = below(rng, 4) ? uint16_t{0xA000} : pick_segment(rng);
        const uint16_t off = pick_offset(rng);
        pc::PlanarRow row;
        row.left = below(rng, 4) != 0;
        row.left_mask = static_cast<uint8_t>(rng());
        row.middle = below(rng, 5) == 0 ? 0 : pick_count(rng);
        row.middle_mask = below(rng, 2) ? 0xFF : static_cast<uint8_t>(rng());
        row.right = below(rng, 4) != 0;
        row.right_mask = static_cast<uint8_t>(rng());
        // The calls the row stands for (the bytes the exchanges read are dropped).
        std::vector<Access> accesses;
        uint16_t at = off;
        if (row.left) {
            accesses.push_back({Access::gc_data, 0, 0, 0, row.left_mask});
            accesses.push_back({Access::exchange, seg, at});
            at = static_cast<uint16_t>(at + 1);
        }
        if (row.middle != 0) {
            accesses.push_back({Access::gc_data, 0, 0, 0, row.middle_mask});
            accesses.push_back({Access::self_move, seg, at, 0, 0, row.middle});
            at = static_cast<uint16_t>(at + row.middle);
        }
        if (row.right) {
            accesses.push_back({Access::gc_data, 0, 0, 0, row.right_mask});
            accesses.push_back({Access::exchange, seg, at});
        }
        const std::string what = "ModeType " + std::to_string(c.mode_type) +
                                 (c.traced ? " traced" : " untraced") + ", round " +
                                 std::to_string(round);
        State before;
        for (int i = 0; i < 2; ++i) {
            dos::attach(&pcs[i]->machine());
            prepare(Rng(state_seed), c.mode_type);
            pcs[i]->machine().clear_port_trace();
            pcs[i]->machine().trace_ports(c.traced);
            if (i == 0) {
                before = state_of(by_row, {});
                if (dos::try_planar_row(seg, off, row)) {
                    ++taken;
                } else {
                    expect_same(state_of(by_row, {}), before, what + ", declined");
                    make_separately(accesses);
                }
            } else {
                make_separately(accesses);
            }
            pcs[i]->machine().trace_ports(false);
        }
        expect_same(state_of(by_row, {}), state_of(by_calls, {}), what);
        if (HasFatalFailure()) return;
    }
    if (c.traced) {
        EXPECT_EQ(taken, 0);  // the trace takes the separate calls
    } else if (c.mode_type < 2 || c.mode_type > 4) {
        EXPECT_GT(taken, 50);  // the planar ModeTypes take many rows whole
    }
}

INSTANTIATE_TEST_SUITE_P(mode_types, drawing_runs, every_traced_mode(), traced_mode_name);

}  // namespace
