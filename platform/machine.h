// The emulated PC: 1 MB address space, I/O ports, software interrupts, the
// interrupt flag and one clock. Plain, deterministic C++ with no host
// dependency; a Host only hears about what happens through its hooks.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/registers.h"
#include "platform/services.h"
#include "platform/vga.h"

namespace pc {

constexpr uint32_t MEMORY_SIZE = 0x100000;  // 1 MB, 20-bit addresses
constexpr uint32_t PIT_INPUT_HZ = 1193182;
// The BIOS timer tick count (0040:006Ch, a dword): not RAM, computed from the
// clock on every read of its four bytes.
constexpr uint32_t TICK_CELL = 0x46C;

constexpr uint32_t linear_address(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & (MEMORY_SIZE - 1);
}

// One recorded port write (tests check register sequences with it).
struct PortWrite {
    uint16_t port;
    uint16_t value;
    uint8_t width;            // 8 or 16
    bool interrupts_enabled;  // the interrupt flag at the time of the write
};

// A tone the speaker sounded: PIT channel 2 gated to the speaker.
struct Tone {
    uint32_t divisor;  // PIT channel 2 divisor (0 = 65536)
    uint64_t start_ns;
    uint64_t length_ns;
};

class Machine {
  public:
    explicit Machine(Clock& clock, Host* host = nullptr);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- The processor's view ---
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    uint16_t in16(uint16_t port);               // low byte from port, high from port + 1
    void out16(uint16_t port, uint16_t value);  // low byte to port, high to port + 1
    uint8_t read8(uint32_t linear);
    void write8(uint32_t linear, uint8_t value);
    uint8_t exchange8(uint32_t linear, uint8_t value);  // read8 then write8 (xchg)
    uint16_t read16(uint32_t linear);
    void write16(uint32_t linear, uint16_t value);
    // String instructions on linear addresses (the caller splits at segment
    // wraps). Same effect as the byte operations in order, only faster.
    void fill8(uint32_t linear, uint8_t value, uint32_t count);
    void copy8(uint32_t dst, uint32_t src, uint32_t count, bool backward);
    uint32_t scan8(uint32_t linear, uint8_t value, uint32_t count, bool until_equal);
    // read8 of each of the count bytes from `linear` on, in order, each
    // address wrapped to 20 bits; bytes of plain RAM are copied at once.
    void read_bytes(uint32_t linear, uint8_t* dst, uint32_t count);
    // Software interrupt: 10h video BIOS, 16h keyboard BIOS (shift flags), 21h
    // DOS (keys, console, memory), 2Fh multiplex (the application title), 33h
    // mouse.
    void interrupt(uint8_t vector, Registers& regs);

    // One row of planar drawing writes with the graphics controller's bit
    // mask index (08h) selected, in the order:
    //   row.left:   out8(3CFh, left_mask),   exchange8 of seg:off with 0
    //   row.middle: out8(3CFh, middle_mask), copy8 of the middle bytes after
    //               it onto themselves
    //   row.right:  out8(3CFh, right_mask),  exchange8 of the byte after those
    // the bytes read dropped, where the adapter's fast case takes it: the
    // trace off, the bytes inside seg's 64 KB from off on, each a drawing
    // exchange. False, with nothing done, elsewhere: the caller then makes
    // those accesses itself.
    bool try_planar_row(uint16_t seg, uint16_t off, const PlanarRow& row);

    // Runs of drawing accesses: body(run) is called once, and every call it
    // makes on `run` does exactly what the processor's access beside it does,
    // in the order made, with the port trace recording the same writes.
    //
    // planar_run, the planar driver's accesses:
    //   run.gc_write(index, value)   out16(3CEh, value << 8 | index)
    //   run.gc_index(index)          out8(3CEh, index)
    //   run.gc_data(value)           out8(3CFh, value)
    //   run.gc_data_changed(v, last) out8(3CFh, v) when v != last; last is -1
    //                                or the value the bit mask holds
    //   run.exchange(seg, off)       exchange8 of seg:off with 0, the byte read
    //   run.self_move(seg, off, n)   copy8 of the n bytes from seg:off onto
    //                                themselves, split where the offset wraps
    //                                in its segment (rep movsb)
    //   run.mask_exchanges(seg, first, last, body)
    //                                body(x), where each x.mask_exchange(off,
    //                                mask) (first <= off <= last) is
    //                                run.gc_data_changed(mask, the mask of
    //                                x's call before, -1 for the first), then
    //                                run.exchange(seg, off)
    // packed_run, the packed driver's:
    //   run.seq_write(index, value)  out16(3C4h, value << 8 | index)
    //   run.exchange(seg, off, v)    exchange8 of seg:off with v, the byte read
    //   run.store(seg, off, v, n)    fill8 of n bytes of v from seg:off, split
    //                                where the offset wraps (rep stosb)
    //
    // The run keeps the adapter's state those accesses use in registers from
    // one to the next and puts it back when body returns, so body must reach
    // the machine only through `run`.
    template <class Body>
    void planar_run(Body&& body);
    template <class Body>
    void packed_run(Body&& body);
    template <bool TRACED>
    class PlanarRun;
    template <bool TRACED>
    class PackedRun;
    void cli();
    void sti();
    bool interrupt_flag() const;

    // --- For hosts and tests ---
    Clock& clock();
    Host* host();
    Vga& vga();
    const Vga& vga() const;
    uint8_t* memory();           // the 1 MB of RAM (the VGA window is not here)
    uint8_t video_mode() const;  // BIOS mode byte last set (without bit 7)

    // Keyboard: DOS codes; an extended key is 0 followed by its scan code.
    // Each key carries the shift flags held when it was typed; the BIOS's
    // flag byte shows those of the key the program took last, so a program
    // that reads the flags right after a key sees how that key was typed,
    // however long ago it was queued.
    void push_key(uint8_t code, uint8_t shift_flags = 0);
    void push_extended_key(uint8_t scan_code, uint8_t shift_flags = 0);
    bool key_waiting() const;
    // No more input will ever come (headless script exhausted, window closed
    // twice); key reads then return 0 instead of waiting forever.
    void end_input();
    bool input_ended() const;
    // More input is coming after all (a script got more steps).
    void resume_input();
    // The person asked to close the program (a window's close button). A
    // program that handles such requests itself finds each one through
    // take_close_request(); for any other, the first request is the Escape
    // key and every later one ends input.
    void request_close();
    void handle_close_requests(bool on);
    bool close_requested() const;  // one is waiting to be taken
    bool take_close_request();     // true once for each request
    // True while the host is polled by a service that asks whether input has
    // arrived (INT 21h key status and key reads, INT 33h press/release data);
    // false for other polls (position reads, timed reads). A host that hands
    // out input one event at a time, or sleeps while nothing happens, uses it.
    bool polling_for_input() const;

    // The title the program gave itself (INT 2Fh AX=168Eh), for hosts that
    // show one; empty when it set none.
    const std::string& title() const;

    // Mouse: position in the driver's coordinates; buttons bit 0 left, bit 1 right.
    // A move counts as motion (INT 33h function 0Bh); the program's own
    // placement (function 4) does not.
    void mouse_move(int x, int y);
    void mouse_button(int button, bool pressed);
    int mouse_x() const;
    int mouse_y() const;
    int mouse_buttons() const;
    bool mouse_cursor_shown() const;  // driver's cursor counter is 0
    // Presses or releases counted that INT 33h functions 5 / 6 have not collected.
    bool mouse_events_waiting() const;
    // Motion that function 0Bh has not read yet, for a program that reads
    // motion (one that called 0Bh since the driver's last reset).
    bool mouse_motion_waiting() const;

    // Speaker: whether it sounds now, at which divisor, and every tone so far.
    bool speaker_on() const;
    uint32_t speaker_divisor() const;
    const std::vector<Tone>& tones() const;

    // Port write trace, off unless a test turns it on. Holds up to
    // TRACE_CAPACITY writes between clears; port_trace() throws
    // std::length_error when more were made, rather than return a part.
    static constexpr uint32_t TRACE_CAPACITY = 1u << 20;
    void trace_ports(bool on);
    const std::vector<PortWrite>& port_trace() const;
    void clear_port_trace();

  private:
    // Timed reads also let the host run (present frames, pump events), but at
    // most once per this much machine time, so a polling loop stays cheap.
    static constexpr uint64_t TIMED_POLL_INTERVAL_NS = 1'000'000;

    // One PIT channel: what was programmed and when the count was loaded.
    struct PitChannel {
        uint8_t mode = 3;        // counter mode 0-5
        uint8_t access = 3;      // 1 low byte, 2 high byte, 3 low then high
        bool high_next = false;  // next data byte of an access-3 transfer is the high one
        bool read_high_next = false;
        bool latched = false;
        uint16_t latch = 0;
        uint32_t divisor = 0;    // as loaded: 0 counts as 65536
        uint16_t pending = 0;    // low byte waiting for its high byte
        uint64_t loaded_ns = 0;  // clock when the count was loaded (or the gate rose)
    };

    struct MouseState {
        int x = 0, y = 0;
        int buttons = 0;
        int hidden = -1;  // shown at 0
        int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
        int cell_x = 8, cell_y = 8;  // the grid positions are reported on (powers of two)
        uint16_t presses[2] = {0, 0};
        uint16_t releases[2] = {0, 0};
        int press_x[2] = {0, 0}, press_y[2] = {0, 0};
        int release_x[2] = {0, 0}, release_y[2] = {0, 0};
        int mickeys_x = 0, mickeys_y = 0;  // motion since function 0Bh last read it
        bool motion_read = false;          // the program reads motion (0Bh since reset)
    };

    // Slow paths of the processor's view.
    uint8_t read_slow(uint32_t linear);
    void write_slow(uint32_t linear, uint8_t value);
    // Out of line and in tail position, so that the callers' fast paths keep
    // nothing alive across a call.
    uint8_t exchange_slow(uint32_t linear, uint8_t value);
    void fill_slow(uint32_t linear, uint8_t value, uint32_t count);
    void copy_slow(uint32_t dst, uint32_t src, uint32_t count, bool backward);
    uint32_t scan_slow(uint32_t linear, uint8_t value, uint32_t count, bool until_equal);
    uint8_t in_slow(uint16_t port);
    void out_slow(uint16_t port, uint8_t value);
    uint8_t read_input_status();
    // In line and without a call, so that the port paths need no
    // call-clobbered registers: the drawing routines they are part of keep
    // their values in registers while tracing is off.
    void record_port_write(uint16_t port, uint16_t value, uint8_t width) {
        if (trace_count_ < TRACE_CAPACITY)
            trace_buffer_[trace_count_] = PortWrite{port, value, width, interrupts_};
        ++trace_count_;  // also counts what did not fit
    }
    void port_out(uint16_t port, uint8_t value);  // untraced
    // The ordinary accesses a run makes where its fast case does not apply,
    // with the run's state put back before and taken again after (in the
    // run, in line): out of line, and given nothing of that state, so that it
    // never has its address taken and stays in registers.
    [[gnu::noinline, gnu::cold]] void run_out8(uint16_t port, uint8_t value);
    [[gnu::noinline, gnu::cold]] void run_out16(uint16_t port, uint16_t value);
    [[gnu::noinline, gnu::cold]] uint8_t run_exchange(uint32_t linear, uint8_t value);
    [[gnu::noinline, gnu::cold]] void run_self_move(uint16_t seg, uint16_t off, uint32_t count);
    [[gnu::noinline, gnu::cold]] void run_store(uint16_t seg, uint16_t off, uint8_t value,
                                                uint32_t count);
    uint64_t timed_now(Poll why);
    void poll_host(Poll why, bool for_input);
    uint32_t ticks_now();

    // Timer and speaker (pit.cpp).
    uint8_t pit_read(uint8_t channel);
    void pit_write(uint8_t channel, uint8_t value);
    void pit_control(uint8_t value);
    uint16_t pit_count(const PitChannel& ch, uint64_t now) const;
    bool channel2_output(uint64_t now) const;
    void port61_write(uint8_t value);
    void speaker_update(uint64_t now, bool reloaded);

    // Services (bios.cpp, mouse.cpp, dos_services.cpp).
    void video_bios(Registers& regs);
    void set_mode(Registers& regs);
    void palette_service(Registers& regs);
    void font_service(Registers& regs);
    void teletype(uint8_t ch, uint8_t colour);
    void draw_char(uint8_t ch, int column, int row, uint8_t colour);
    void scroll_up();
    void write_palette_defaults(PixelFormat format);
    void attr_done();
    void install_rom_fonts();
    void power_on();
    void set_vector(uint8_t vector, uint16_t segment, uint16_t offset);
    void mouse_driver(Registers& regs);
    void mouse_reset_range();
    uint16_t mouse_report_x(int x) const;
    uint16_t mouse_report_y(int y) const;
    void place_pointer(int x, int y);
    void keyboard_bios(Registers& regs);
    void multiplex(Registers& regs);
    void dos_services(Registers& regs);
    uint8_t wait_key();
    uint8_t pop_key();
    void console_echo(uint8_t ch);

    uint8_t bda8(uint16_t offset) const { return ram_[0x400 + offset]; }
    uint16_t bda16(uint16_t offset) const {
        return static_cast<uint16_t>(ram_[0x400 + offset] | (ram_[0x401 + offset] << 8));
    }
    void set_bda8(uint16_t offset, uint8_t v) { ram_[0x400 + offset] = v; }
    void set_bda16(uint16_t offset, uint16_t v) {
        ram_[0x400 + offset] = static_cast<uint8_t>(v);
        ram_[0x401 + offset] = static_cast<uint8_t>(v >> 8);
    }
    // Bytes of emulated memory at segment:offset, each address wrapped to 20 bits.
    void copy_in(uint16_t seg, uint16_t off, uint8_t* dst, uint32_t count);
    void copy_out(uint16_t seg, uint16_t off, const uint8_t* src, uint32_t count);

    Clock& clock_;
    Host* host_;
    Vga vga_;
    std::vector<uint8_t> ram_;
    uint8_t* ram_data_;  // ram_.data(), for the inline paths
    bool interrupts_ = true;
    bool tracing_ = false;
    std::unique_ptr<PortWrite[]> trace_buffer_;  // TRACE_CAPACITY, from the first trace_ports(true)
    uint32_t trace_count_ = 0;
    mutable std::vector<PortWrite> trace_;  // what port_trace() returns, brought up to date there
    uint64_t last_timed_poll_ns_ = 0;
    uint32_t tick_adjust_ = 0;  // added to the clock's tick count (writes to the tick cell)

    uint8_t mode_ = 0x03;

    std::vector<uint8_t> keys_;       // a queue: read from keys_head_
    std::vector<uint8_t> key_flags_;  // the shift flags of each code in keys_
    size_t keys_head_ = 0;
    bool input_ended_ = false;
    bool handles_close_ = false;
    uint32_t close_requests_ = 0;  // waiting to be taken by a program that handles them
    uint32_t closes_as_keys_ = 0;  // turned into Escape or the end of input

    MouseState mouse_;
    std::string title_;

    PitChannel pit_[3] = {{}, {.mode = 2, .divisor = 18}, {}};
    uint8_t port61_ = 0;
    bool speaker_on_ = false;
    std::vector<Tone> tones_;

    bool polling_for_input_ = false;
    uint16_t next_free_segment_ = 0x1000;  // INT 21h AH=48h bump allocator
};

// --- Hot paths: the library calls these per pixel. ---

[[gnu::always_inline]] inline uint8_t Machine::read8(uint32_t linear) {
    uint8_t value;
    if (vga_.fast_read(linear, value)) [[likely]]
        return value;
    const uint32_t window = linear - Vga::WINDOW_BASE;
    if (window < Vga::WINDOW_SIZE) return vga_.mem_read(window);
    if (linear - TICK_CELL < 4 || linear >= MEMORY_SIZE) [[unlikely]]
        return read_slow(linear);
    return ram_data_[linear];
}

[[gnu::always_inline]] inline void Machine::write8(uint32_t linear, uint8_t value) {
    const uint32_t window = linear - Vga::WINDOW_BASE;
    if (window < Vga::WINDOW_SIZE) {
        vga_.mem_write(window, value);
        return;
    }
    if (linear - TICK_CELL < 4 || linear >= MEMORY_SIZE) [[unlikely]] {
        write_slow(linear, value);
        return;
    }
    ram_data_[linear] = value;
}

[[gnu::always_inline]] inline uint8_t Machine::exchange8(uint32_t linear, uint8_t value) {
    uint8_t old;
    if (vga_.fast_exchange(linear, value, old)) [[likely]]
        return old;
    const uint32_t window = linear - Vga::WINDOW_BASE;
    if (window < Vga::WINDOW_SIZE) return vga_.mem_exchange(window, value);
    return exchange_slow(linear, value);
}

// String instructions wholly inside the VGA window go straight to the
// adapter; everything else (RAM, wraps, the tick cell) takes the slow path.
[[gnu::always_inline]] inline void Machine::fill8(uint32_t linear, uint8_t value, uint32_t count) {
    if (vga_.fast_fill(linear, value, count)) [[likely]]
        return;
    const uint32_t window = linear - Vga::WINDOW_BASE;
    if (window < Vga::WINDOW_SIZE && count <= Vga::WINDOW_SIZE - window) {
        vga_.mem_fill(window, value, count);
        return;
    }
    fill_slow(linear, value, count);
}

[[gnu::always_inline]] inline void Machine::copy8(uint32_t dst, uint32_t src, uint32_t count,
                                                  bool backward) {
    if (dst == src && !backward && vga_.fast_self_move(dst, count)) return;
    const uint32_t dst_window = dst - Vga::WINDOW_BASE, src_window = src - Vga::WINDOW_BASE;
    if (!backward && dst_window < Vga::WINDOW_SIZE && src_window < Vga::WINDOW_SIZE &&
        count <= Vga::WINDOW_SIZE - dst_window && count <= Vga::WINDOW_SIZE - src_window) {
        vga_.mem_copy(dst_window, src_window, count, false);
        return;
    }
    copy_slow(dst, src, count, backward);
}

[[gnu::always_inline]] inline uint32_t Machine::scan8(uint32_t linear, uint8_t value,
                                                      uint32_t count, bool until_equal) {
    const uint32_t window = linear - Vga::WINDOW_BASE;
    if (window < Vga::WINDOW_SIZE && count <= Vga::WINDOW_SIZE - window)
        return vga_.mem_scan(window, value, count, until_equal);
    return scan_slow(linear, value, count, until_equal);
}

[[gnu::always_inline]] inline void Machine::port_out(uint16_t port, uint8_t value) {
    if (static_cast<uint16_t>(port - vga_port::ATTR_INDEX) < 0x20) {
        vga_.port_write(port, value);
        return;
    }
    out_slow(port, value);
}

[[gnu::always_inline]] inline uint8_t Machine::in8(uint16_t port) {
    if (static_cast<uint16_t>(port - vga_port::ATTR_INDEX) < 0x20 &&
        port != vga_port::INPUT_STATUS_1) {
        return vga_.port_read(port, 0);
    }
    return in_slow(port);
}

[[gnu::always_inline]] inline void Machine::out8(uint16_t port, uint8_t value) {
    if (tracing_) [[unlikely]]
        record_port_write(port, value, 8);
    port_out(port, value);
}

[[gnu::always_inline]] inline void Machine::out16(uint16_t port, uint16_t value) {
    // The trace puts the word together from its bytes, so that the caller
    // need not: a driver's index and data go straight to the two ports.
    const uint8_t low = lo(value), high = hi(value);
    if (tracing_) [[unlikely]]
        record_port_write(port, word(high, low), 16);
    port_out(port, low);
    port_out(static_cast<uint16_t>(port + 1), high);
}

// --- Runs of drawing accesses ---

[[gnu::always_inline]] inline bool Machine::try_planar_row(uint16_t seg, uint16_t off,
                                                           const PlanarRow& row) {
    return !tracing_ && row.bytes() <= 0x10000u - off &&
           vga_.fast_planar_row(linear_address(seg, off), row);
}

template <bool TRACED>
class Machine::PlanarRun {
  public:
    explicit PlanarRun(Machine& m) : m_(m), d_(m.vga_.begin_planar()) {}
    void end() { m_.vga_.end(d_); }

    [[gnu::always_inline]] void gc_write(uint8_t index, uint8_t value) {
        if constexpr (TRACED) m_.record_port_write(vga_port::GC_INDEX, word(value, index), 16);
        if (!d_.gc_write(index, value)) [[unlikely]] {
            m_.vga_.end(d_);
            m_.run_out16(vga_port::GC_INDEX, word(value, index));
            d_ = m_.vga_.begin_planar();
        }
    }
    [[gnu::always_inline]] void gc_index(uint8_t index) {
        if constexpr (TRACED) m_.record_port_write(vga_port::GC_INDEX, index, 8);
        d_.gc_select(index);
    }
    [[gnu::always_inline]] void gc_data(uint8_t value) {
        if constexpr (TRACED) m_.record_port_write(vga_port::GC_DATA, value, 8);
        if (!d_.gc_data(value)) [[unlikely]] {
            m_.vga_.end(d_);
            m_.run_out8(vga_port::GC_DATA, value);
            d_ = m_.vga_.begin_planar();
        }
    }
    // Untraced, with the bit mask selected, the value is stored whether or
    // not it changed: the register holds `last` when they are equal, so the
    // state is the same, and no jump on data waits to be predicted.
    [[gnu::always_inline]] void gc_data_changed(uint8_t value, int last) {
        if constexpr (!TRACED) {
            if (d_.gc_index == vga_gc::BIT_MASK) [[likely]] {
                d_.set_bit_mask(value);
                return;
            }
        }
        if (value != last) gc_data(value);
    }
    [[gnu::always_inline]] uint8_t exchange(uint16_t seg, uint16_t off) {
        uint8_t old;
        if (!d_.exchange(seg, off, old)) [[unlikely]] {
            m_.vga_.end(d_);
            old = m_.run_exchange(linear_address(seg, off), 0);
            d_ = m_.vga_.begin_planar();
        }
        return old;
    }
    [[gnu::always_inline]] void self_move(uint16_t seg, uint16_t off, uint32_t count) {
        if (count - 1 >= 0x10000u - off || !d_.self_move(seg, off, count)) [[unlikely]] {
            m_.vga_.end(d_);
            m_.run_self_move(seg, off, count);
            d_ = m_.vga_.begin_planar();
        }
    }
    // Untraced, in the drawing state with the bit mask selected and the
    // whole segment inside the window, the accesses need no test each; else
    // (and traced) they are the run's own gc_data_changed and exchange.
    template <class Body>
    [[gnu::always_inline]] void mask_exchanges(uint16_t seg, uint16_t first, uint16_t last,
                                               Body&& body) {
        if constexpr (!TRACED) {
            if (d_.gc_index == vga_gc::BIT_MASK && first <= last) [[likely]] {
                if (uint32_t* words = d_.whole_segment(seg)) [[likely]] {
                    if (d_.free_nb_planes == ~0u) {
                        Vga::PlanarDraw::MaskExchanges<true> x(d_, words);
                        body(x);
                        x.end(d_);
                    } else {
                        Vga::PlanarDraw::MaskExchanges<false> x(d_, words);
                        body(x);
                        x.end(d_);
                    }
                    return;
                }
            }
        }
        SeparateMaskExchanges x{this, seg};
        body(x);
    }

  private:
    struct SeparateMaskExchanges {
        PlanarRun* run;
        uint16_t seg;
        int last = -1;
        [[gnu::always_inline]] void mask_exchange(uint16_t off, uint8_t mask) {
            run->gc_data_changed(mask, last);
            last = mask;
            run->exchange(seg, off);
        }
    };

    Machine& m_;
    Vga::PlanarDraw d_;
};

template <bool TRACED>
class Machine::PackedRun {
  public:
    explicit PackedRun(Machine& m) : m_(m), d_(m.vga_.begin_packed()) {}
    void end() { m_.vga_.end(d_); }

    [[gnu::always_inline]] void seq_write(uint8_t index, uint8_t value) {
        if constexpr (TRACED) m_.record_port_write(vga_port::SEQ_INDEX, word(value, index), 16);
        if (!d_.seq_write(index, value)) [[unlikely]] {
            m_.vga_.end(d_);
            m_.run_out16(vga_port::SEQ_INDEX, word(value, index));
            d_ = m_.vga_.begin_packed();
        }
    }
    [[gnu::always_inline]] uint8_t exchange(uint16_t seg, uint16_t off, uint8_t value) {
        uint8_t old;
        if (!d_.exchange(seg, off, value, old)) [[unlikely]] {
            m_.vga_.end(d_);
            old = m_.run_exchange(linear_address(seg, off), value);
            d_ = m_.vga_.begin_packed();
        }
        return old;
    }
    [[gnu::always_inline]] void store(uint16_t seg, uint16_t off, uint8_t value, uint32_t count) {
        if (count - 1 >= 0x10000u - off || !d_.store(seg, off, value, count)) [[unlikely]] {
            m_.vga_.end(d_);
            m_.run_store(seg, off, value, count);
            d_ = m_.vga_.begin_packed();
        }
    }

  private:
    Machine& m_;
    Vga::PackedDraw d_;
};

template <class Body>
[[gnu::always_inline]] inline void Machine::planar_run(Body&& body) {
    if (tracing_) [[unlikely]] {
        PlanarRun<true> run(*this);
        body(run);
        run.end();
    } else {
        PlanarRun<false> run(*this);
        body(run);
        run.end();
    }
}

template <class Body>
[[gnu::always_inline]] inline void Machine::packed_run(Body&& body) {
    if (tracing_) [[unlikely]] {
        PackedRun<true> run(*this);
        body(run);
        run.end();
    } else {
        PackedRun<false> run(*this);
        body(run);
        run.end();
    }
}

inline uint16_t Machine::in16(uint16_t port) {
    const uint8_t low = in8(port);
    return word(in8(static_cast<uint16_t>(port + 1)), low);
}

}  // namespace pc
