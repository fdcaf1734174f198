// The DOS program's calls of platform/dos.h in line, for the graphics
// library's own code (its drivers run them per pixel), the hosts and the
// tests; also the attachment of the machine, which is the hosts' business.
// A file includes this or platform/dos.h, never both: the calls share
// their names, and a file that sees both forms cannot call either.
//
// The calls act on the one machine this program runs on, attached once at
// start-up (the processor's context, as a real program has exactly one PC).
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/dos_common.h"
#include "platform/machine.h"

namespace dos {

namespace detail {
extern pc::Machine* attached;
extern uint32_t attachment;
#ifdef DOS_COUNT_ACCESSES
extern uint64_t accesses;
[[gnu::always_inline]] inline void count(uint64_t n) {
    accesses += n;
}
#else
[[gnu::always_inline]] inline void count(uint64_t) {}
#endif
}  // namespace detail

// Binds the program to a machine (nullptr detaches).
void attach(pc::Machine* machine);
[[gnu::always_inline]] inline pc::Machine& machine() {
    return *detail::attached;
}
// Counts attachments, so that far data a module placed in one machine's
// memory is never mistaken for data in a later machine at the same address.
inline uint32_t attachment() {
    return detail::attachment;
}

[[gnu::always_inline]] inline uint32_t linear(uint16_t segment, uint16_t offset) {
    return pc::linear_address(segment, offset);
}

namespace detail {
void rep_stosb_split(uint16_t seg, uint16_t off, uint8_t value, uint32_t count);
void rep_movsb_split(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff, uint32_t count);
uint32_t scan_split(uint16_t seg, uint16_t off, uint8_t al, uint32_t count, bool until_equal);
}  // namespace detail

// The calls of platform/dos.h, as documented there.
inline namespace in_line {

// --- Ports ---
[[gnu::always_inline]] inline uint8_t inp(uint16_t port) {
    detail::count(1);
    return machine().in8(port);
}
[[gnu::always_inline]] inline void outp(uint16_t port, uint8_t value) {
    detail::count(1);
    machine().out8(port, value);
}
inline uint16_t inpw(uint16_t port) {
    detail::count(2);
    return machine().in16(port);
}
[[gnu::always_inline]] inline void outpw(uint16_t port, uint16_t value) {
    detail::count(2);
    machine().out16(port, value);
}

// --- Far memory ---
[[gnu::always_inline]] inline uint8_t peekb(uint16_t seg, uint16_t off) {
    detail::count(1);
    return machine().read8(linear(seg, off));
}
[[gnu::always_inline]] inline void pokeb(uint16_t seg, uint16_t off, uint8_t v) {
    detail::count(1);
    machine().write8(linear(seg, off), v);
}
inline uint16_t peekw(uint16_t seg, uint16_t off) {
    return static_cast<uint16_t>(peekb(seg, off) |
                                 (peekb(seg, static_cast<uint16_t>(off + 1)) << 8));
}
inline void pokew(uint16_t seg, uint16_t off, uint16_t v) {
    pokeb(seg, off, static_cast<uint8_t>(v));
    pokeb(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
}
[[gnu::always_inline]] inline uint8_t xchgb(uint16_t seg, uint16_t off, uint8_t v) {
    detail::count(1);
    return machine().exchange8(linear(seg, off), v);
}

// --- String instructions ---
// A string that does not wrap its offsets is one machine operation; the
// drivers' spans and fills are such strings.
[[gnu::always_inline]] inline void rep_stosb(uint16_t seg, uint16_t off, uint8_t value,
                                             uint32_t count) {
    detail::count(count);
    if (count <= 0x10000u - off) {
        machine().fill8(linear(seg, off), value, count);
        return;
    }
    detail::rep_stosb_split(seg, off, value, count);
}
[[gnu::always_inline]] inline void rep_movsb(uint16_t dseg, uint16_t doff, uint16_t sseg,
                                             uint16_t soff, uint32_t count) {
    detail::count(count);
    if (count <= 0x10000u - doff && count <= 0x10000u - soff) {
        machine().copy8(linear(dseg, doff), linear(sseg, soff), count, false);
        return;
    }
    detail::rep_movsb_split(dseg, doff, sseg, soff, count);
}
[[gnu::always_inline]] inline uint32_t scan_until_equal(uint16_t seg, uint16_t off, uint8_t al,
                                                        uint32_t count) {
    detail::count(count);
    if (count <= 0x10000u - off) return machine().scan8(linear(seg, off), al, count, true);
    return detail::scan_split(seg, off, al, count, true);
}
[[gnu::always_inline]] inline uint32_t scan_while_equal(uint16_t seg, uint16_t off, uint8_t al,
                                                        uint32_t count) {
    detail::count(count);
    if (count <= 0x10000u - off) return machine().scan8(linear(seg, off), al, count, false);
    return detail::scan_split(seg, off, al, count, false);
}

// --- The interrupt flag ---
inline void disable() {
    machine().cli();
}
inline void enable() {
    machine().sti();
}

// --- Console ---
inline bool input_ended() {
    return machine().input_ended() && !machine().key_waiting();
}
inline void handle_close_requests(bool on) {
    machine().handle_close_requests(on);
}
inline bool close_requested() {
    return machine().take_close_request();
}

}  // namespace in_line

// --- Runs of drawing accesses ---
//
// A drawing routine may hand the machine a whole primitive's work on the
// adapter in one call. planar_run(body) and packed_run(body) call body(run)
// once, and every call body makes on `run` does exactly what the dos call
// beside it does, in the order made: the machine ends in the state those
// calls leave (video memory, latches, every register, the bank, the dirty
// marks, the clock) and the port trace records the same writes. What a run
// gains is that the adapter's state stays in the processor's registers from
// one access to the next instead of being stored and loaded again around
// each call. Inside body the program reaches the machine only through `run`.
//
// planar_run, the accesses of 16-colour drawing:
//   run.gc_write(index, value)   outpw(3CEh, value << 8 | index)
//   run.gc_index(index)          outp(3CEh, index)
//   run.gc_data(value)           outp(3CFh, value)
//   run.gc_data_changed(v, last) outp(3CFh, v) when v != last; last is -1
//                                or the value the bit mask holds
//   run.exchange(seg, off)       xchgb(seg, off, 0), the byte read
//   run.self_move(seg, off, n)   rep_movsb(seg, off, seg, off, n)
//   run.mask_exchanges(seg, first, last, body)
//                                body(x), x taking the drawing writes of a
//                                line or the like: each
//                                x.mask_exchange(off, mask) is
//                                outp(3CFh, mask) unless mask equals the
//                                mask of x's call before (always for the
//                                first), then xchgb(seg, off, 0) (the byte
//                                read unused); every off between first and
//                                last (first <= last)
// packed_run, the accesses of 256-colour drawing:
//   run.seq_write(index, value)  outpw(3C4h, value << 8 | index)
//   run.exchange(seg, off, v)    xchgb(seg, off, v), the byte read
//   run.store(seg, off, v, n)    rep_stosb(seg, off, v, n)
namespace detail {
template <class Run>
class PlanarCalls {
  public:
    explicit PlanarCalls(Run& run) : run_(run) {}
    [[gnu::always_inline]] void gc_write(uint8_t index, uint8_t value) {
        count(2);
        run_.gc_write(index, value);
    }
    [[gnu::always_inline]] void gc_index(uint8_t index) {
        count(1);
        run_.gc_index(index);
    }
    [[gnu::always_inline]] void gc_data(uint8_t value) {
        count(1);
        run_.gc_data(value);
    }
    [[gnu::always_inline]] void gc_data_changed(uint8_t value, int last) {
        if (value != last) count(1);
        run_.gc_data_changed(value, last);
    }
    [[gnu::always_inline]] uint8_t exchange(uint16_t seg, uint16_t off) {
        count(1);
        return run_.exchange(seg, off);
    }
    [[gnu::always_inline]] void self_move(uint16_t seg, uint16_t off, uint32_t n) {
        count(n);
        run_.self_move(seg, off, n);
    }
    template <class Body>
    [[gnu::always_inline]] void mask_exchanges(uint16_t seg, uint16_t first, uint16_t last,
                                               Body&& body) {
        run_.mask_exchanges(
            seg, first, last, [&body](auto& x) __attribute__((always_inline)) {
                Counted<std::remove_reference_t<decltype(x)>> counted{&x};
                body(counted);
            });
    }

  private:
    template <class X>
    struct Counted {
        X* x;
        int last = -1;
        [[gnu::always_inline]] void mask_exchange(uint16_t off, uint8_t mask) {
            count(mask != last ? 2 : 1);
            last = mask;
            x->mask_exchange(off, mask);
        }
    };

    Run& run_;
};

template <class Run>
class PackedCalls {
  public:
    explicit PackedCalls(Run& run) : run_(run) {}
    [[gnu::always_inline]] void seq_write(uint8_t index, uint8_t value) {
        count(2);
        run_.seq_write(index, value);
    }
    [[gnu::always_inline]] uint8_t exchange(uint16_t seg, uint16_t off, uint8_t value) {
        count(1);
        return run_.exchange(seg, off, value);
    }
    [[gnu::always_inline]] void store(uint16_t seg, uint16_t off, uint8_t value, uint32_t n) {
        count(n);
        run_.store(seg, off, value, n);
    }

  private:
    Run& run_;
};
}  // namespace detail

// One row of 16-colour drawing writes in one call, for a routine whose work
// is a row alone (a run's set-up would cost it more than the run saves).
// With the graphics controller's bit mask index (08h) selected at 3CEh,
// try_planar_row(seg, off, row) stands for, in this order,
//   row.left:   outp(3CFh, row.left_mask);   xchgb(seg, off, 0); ++off
//   row.middle: outp(3CFh, row.middle_mask); rep_movsb(seg, off, seg, off,
//               row.middle); off += row.middle
//   row.right:  outp(3CFh, row.right_mask);  xchgb(seg, off, 0)
// the bytes read dropped, and returns true, where the machine has a fast
// case for it: the port trace off, the row's bytes inside seg's 64 KB from
// off on, and each of them an exchange in the planar drawing state. Else it
// does nothing and returns false, and the caller makes those calls.
using pc::PlanarRow;
[[gnu::always_inline]] inline bool try_planar_row(uint16_t seg, uint16_t off,
                                                  const PlanarRow& row) {
    if (!machine().try_planar_row(seg, off, row)) return false;
    detail::count(row.bytes() + (row.left ? 1 : 0) + (row.middle != 0 ? 1 : 0) +
                  (row.right ? 1 : 0));
    return true;
}

// The machine's runs take the same calls; a build that counts accesses puts
// a counting layer in front of them (which costs the run its registers).
template <class Body>
[[gnu::always_inline]] inline void planar_run(Body&& body) {
#ifdef DOS_COUNT_ACCESSES
    machine().planar_run([&body](auto& run) __attribute__((always_inline)) {
        detail::PlanarCalls calls(run);
        body(calls);
    });
#else
    machine().planar_run(body);
#endif
}
template <class Body>
[[gnu::always_inline]] inline void packed_run(Body&& body) {
#ifdef DOS_COUNT_ACCESSES
    machine().packed_run([&body](auto& run) __attribute__((always_inline)) {
        detail::PackedCalls calls(run);
        body(calls);
    });
#else
    machine().packed_run(body);
#endif
}

}  // namespace dos
