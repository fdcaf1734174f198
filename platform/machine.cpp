// The emulated PC's address space, ports, interrupt dispatch and the cells of
// the BIOS data area that depend on time.
#include "platform/machine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/bios.h"

namespace pc {

namespace {
// Serves the machine's memory, port and interrupt accesses that need more than a plain byte
// access. Memory requests are sorted into the VGA window, plain RAM and the computed tick cell,
// with whole ranges handed on in one operation where the result matches byte-by-byte access. Reads
// of the tick count, the retrace status and the speaker port also take the time, and doing so
// gives the host a regular chance to run. The host feeds keys and close requests into queues,
// which the interrupt services and the program drain. Port writes can be recorded in a fixed
// buffer that tests collect and clear.
constexpr uint64_t NS_PER_S = 1'000'000'000;
constexpr uint64_t TICK_HZ_NUMERATOR = 1'193'180;  // ticks per second x 65,536
// 1,573,040 ticks, which at about 18.2 a second make 86,400 seconds.
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
constexpr uint16_t PORT_PIT_FIRST = 0x40;
constexpr uint16_t PORT_PIT_CONTROL = 0x43;
constexpr uint16_t PORT_SPEAKER = 0x61;
}  // namespace

Machine::Machine(Clock& clock, Host* host)
    : clock_(clock), host_(host), ram_(MEMORY_SIZE, 0), ram_data_(ram_.data()) {
    Host* saved = host_;
    host_ = nullptr;  // the host hears about modes the program sets, not the BIOS's own
    power_on();
    host_ = saved;
    // The middle of the range, rounded up: limits of 0 and 639 give 320.
    mouse_.x = (mouse_.min_x + mouse_.max_x + 1) / 2;
    mouse_.y = (mouse_.min_y + mouse_.max_y + 1) / 2;
}

// --- Memory ---

uint8_t Machine::exchange_slow(uint32_t linear, uint8_t value) {
    // The read must come first: in video memory it loads the latches, which the write may then
    // use.
    const uint8_t old = read8(linear);
    write8(linear, value);
    return old;
}

uint8_t Machine::read_slow(uint32_t linear) {
    linear &= MEMORY_SIZE - 1;
    // One unsigned comparison tests both ends, as an address below the cell wraps to a huge
    // difference. The count is served low byte first: with 00012345h, offset 1 gives 23h.
    if (linear - TICK_CELL < 4)
        return static_cast<uint8_t>(ticks_now() >> (8 * (linear - TICK_CELL)));
    return read8(linear);
}

void Machine::write_slow(uint32_t linear, uint8_t value) {
    linear &= MEMORY_SIZE - 1;
    if (linear - TICK_CELL < 4) {
        // Setting the count (as the BIOS time-of-day service does) shifts it.
        const uint32_t now = ticks_now();
        const uint32_t shift = 8 * (linear - TICK_CELL);
        // Only the addressed byte is replaced. With a count of 00012345h, writing FFh at offset 1
        // wants 0001FF45h, so the adjustment grows by DC00h.
        const uint32_t wanted = (now & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) << shift);
        tick_adjust_ += wanted - now;  // modulo 2^32: the next read gives `wanted`
        return;
    }
    write8(linear, value);
}

uint16_t Machine::read16(uint32_t linear) {
    // The second byte wraps at the end of memory, not at the end of a segment; a caller with a
    // segment and offset must wrap the offset itself, as peekw does.
    const uint8_t low = read8(linear & (MEMORY_SIZE - 1));
    return word(read8((linear + 1) & (MEMORY_SIZE - 1)), low);
}

void Machine::write16(uint32_t linear, uint16_t value) {
    write8(linear & (MEMORY_SIZE - 1), lo(value));
    write8((linear + 1) & (MEMORY_SIZE - 1), hi(value));
}

namespace {
// Whether [linear, linear + count) lies inside the VGA window, or inside
// plain RAM without wrapping and without the computed tick cell.
bool in_window(uint32_t linear, uint32_t count) {
    // The size is checked before it is subtracted, so the last term cannot go below zero and wrap.
    return linear >= Vga::WINDOW_BASE && count <= Vga::WINDOW_SIZE &&
           linear - Vga::WINDOW_BASE <= Vga::WINDOW_SIZE - count;
}
bool in_plain_ram(uint32_t linear, uint32_t count) {
    if (count > MEMORY_SIZE || linear > MEMORY_SIZE - count) return false;
    const uint32_t end = linear + count;
    const bool below_window = end <= Vga::WINDOW_BASE;
    const bool above_window = linear >= Vga::WINDOW_BASE + Vga::WINDOW_SIZE;
    // Both ranges are half open, so one that ends exactly at the tick cell, or starts just after
    // its four bytes, still counts as plain.
    const bool touches_ticks = linear < TICK_CELL + 4 && end > TICK_CELL;
    return (below_window || above_window) && !touches_ticks;
}
}  // namespace

void Machine::fill_slow(uint32_t linear, uint8_t value, uint32_t count) {
    linear &= MEMORY_SIZE - 1;
    if (in_window(linear, count)) {
        vga_.mem_fill(linear - Vga::WINDOW_BASE, value, count);
    } else if (in_plain_ram(linear, count)) {
        std::memset(ram_data_ + linear, value, count);
    } else {
        // A range that crosses a border, wraps or covers the tick cell goes byte by byte, so that
        // each address gets its own treatment.
        for (uint32_t i = 0; i < count; ++i)
            write8((linear + i) & (MEMORY_SIZE - 1), value);
    }
}

void Machine::copy_slow(uint32_t dst, uint32_t src, uint32_t count, bool backward) {
    dst &= MEMORY_SIZE - 1;
    src &= MEMORY_SIZE - 1;
    if (count == 0) return;
    // The lowest address each range touches.
    const uint32_t dst_low = backward ? dst - (count - 1) : dst;
    const uint32_t src_low = backward ? src - (count - 1) : src;
    // A backward copy that would pass below address 0 wraps, and its lowest address is then
    // meaningless: from 2 with a count of 5 it would be 2 - 4. Such copies are left to the loop.
    const bool dst_ok = !backward || dst >= count - 1;
    const bool src_ok = !backward || src >= count - 1;
    if (dst_ok && src_ok && in_window(dst_low, count) && in_window(src_low, count)) {
        // The starting addresses go in, not the lowest ones, since the direction is passed along
        // with them.
        vga_.mem_copy(dst - Vga::WINDOW_BASE, src - Vga::WINDOW_BASE, count, backward);
        return;
    }
    if (dst_ok && src_ok && in_plain_ram(dst_low, count) && in_plain_ram(src_low, count)) {
        // Byte-by-byte semantics: a copy that runs into its own source repeats it.
        const bool repeats =
            backward ? (src > dst && src - dst < count) : (dst > src && dst - src < count);
        // memmove keeps the source intact, whereas the string instruction reads bytes it has just
        // written. Copying A B C D forward to one address higher must give A A A A, so such
        // overlaps go to the loop.
        if (!repeats) {
            std::memmove(ram_data_ + dst_low, ram_data_ + src_low, count);
            return;
        }
    }
    const int32_t step = backward ? -1 : 1;
    for (uint32_t i = 0; i < count; ++i) {
        // Stepping down relies on unsigned wrap-around: -1 times i is taken modulo 2^32 and the
        // mask then brings it into memory.
        const uint32_t d = (dst + static_cast<uint32_t>(step) * i) & (MEMORY_SIZE - 1);
        const uint32_t s = (src + static_cast<uint32_t>(step) * i) & (MEMORY_SIZE - 1);
        write8(d, read8(s));
    }
}

uint32_t Machine::scan_slow(uint32_t linear, uint8_t value, uint32_t count, bool until_equal) {
    linear &= MEMORY_SIZE - 1;
    if (in_window(linear, count)) {
        return vga_.mem_scan(linear - Vga::WINDOW_BASE, value, count, until_equal);
    }
    if (in_plain_ram(linear, count)) {
        const uint8_t* p = ram_data_ + linear;
        for (uint32_t i = 0; i < count; ++i) {
            // One test serves both scans: it stops at the first match when until_equal is set, and
            // at the first mismatch when it is not.
            if ((p[i] == value) == until_equal) return i;
        }
        return count;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if ((read8((linear + i) & (MEMORY_SIZE - 1)) == value) == until_equal) return i;
    }
    return count;
}

void Machine::read_bytes(uint32_t linear, uint8_t* dst, uint32_t count) {
    // Outside the VGA window and the tick cell a read is the stored byte and
    // changes nothing, so a range wholly there is one copy.
    const uint32_t end = linear + count;
    const auto apart = [&](uint32_t base, uint32_t size) {
        return end <= base || linear >= base + size;
    };
    // The address is not masked beforehand, so one past the end of memory fails here and is
    // wrapped in the loop. Checking it first also keeps the subtraction from wrapping.
    if (linear < MEMORY_SIZE && count <= MEMORY_SIZE - linear &&
        apart(Vga::WINDOW_BASE, Vga::WINDOW_SIZE) && apart(TICK_CELL, 4)) {
        if (count != 0) std::memcpy(dst, ram_data_ + linear, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        dst[i] = read8((linear + i) & (MEMORY_SIZE - 1));
}

// The offset wraps within its segment, so after FFFFh comes offset 0 of the same segment.
void Machine::copy_in(uint16_t seg, uint16_t off, uint8_t* dst, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        dst[i] = read8(linear_address(seg, static_cast<uint16_t>(off + i)));
    }
}

void Machine::copy_out(uint16_t seg, uint16_t off, const uint8_t* src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        write8(linear_address(seg, static_cast<uint16_t>(off + i)), src[i]);
    }
}

// --- What runs do where their fast case does not apply ---

void Machine::run_out8(uint16_t port, uint8_t value) {
    port_out(port, value);
}

void Machine::run_out16(uint16_t port, uint16_t value) {
    // The index has to arrive before the data, as it selects the register the data goes to: FF08h
    // to 3CEh sends 08h to 3CEh, then FFh to 3CFh.
    port_out(port, lo(value));
    port_out(static_cast<uint16_t>(port + 1), hi(value));
}

uint8_t Machine::run_exchange(uint32_t linear, uint8_t value) {
    return exchange8(linear, value);
}

// Source and destination are the same, yet in video memory the move matters: each read loads the
// latches for the write that follows. From offset FFF0h, 20h bytes are done as 10h there and 10h
// from offset 0.
void Machine::run_self_move(uint16_t seg, uint16_t off, uint32_t count) {
    while (count > 0) {
        // As rep movsb: runs that do not wrap the offset in its segment.
        const uint32_t n = std::min(count, 0x10000u - off);
        const uint32_t at = linear_address(seg, off);
        copy8(at, at, n, false);
        count -= n;
        off = static_cast<uint16_t>(off + n);
    }
}

void Machine::run_store(uint16_t seg, uint16_t off, uint8_t value, uint32_t count) {
    while (count > 0) {
        // As rep stosb: runs that do not wrap the offset in its segment.
        const uint32_t n = std::min(count, 0x10000u - off);
        fill8(linear_address(seg, off), value, n);
        count -= n;
        off = static_cast<uint16_t>(off + n);
    }
}

// --- Ports ---

uint8_t Machine::in_slow(uint16_t port) {
    if (port == vga_port::INPUT_STATUS_1) return read_input_status();
    // The control port itself is excluded, so reading 43h falls through to FFh.
    if (port >= PORT_PIT_FIRST && port < PORT_PIT_CONTROL) {
        return pit_read(static_cast<uint8_t>(port - PORT_PIT_FIRST));
    }
    if (port == PORT_SPEAKER) {
        const uint64_t now = timed_now(Poll::timer);
        // Bit 5 is live, showing the output of timer channel 2 at this moment; the other bits come
        // from the stored port value.
        return static_cast<uint8_t>((port61_ & ~0x20) | (channel2_output(now) ? 0x20 : 0));
    }
    return 0xFF;  // nothing decodes the port
}

void Machine::out_slow(uint16_t port, uint8_t value) {
    if (port >= PORT_PIT_FIRST && port < PORT_PIT_CONTROL) {
        pit_write(static_cast<uint8_t>(port - PORT_PIT_FIRST), value);
    } else if (port == PORT_PIT_CONTROL) {
        pit_control(value);
    } else if (port == PORT_SPEAKER) {
        port61_write(value);
    }
}

uint8_t Machine::read_input_status() {
    return vga_.port_read(vga_port::INPUT_STATUS_1, timed_now(Poll::retrace));
}

// --- Time ---

uint64_t Machine::timed_now(Poll why) {
    const uint64_t now = clock_.now_ns();
    if (host_ != nullptr && now - last_timed_poll_ns_ >= TIMED_POLL_INTERVAL_NS) {
        // Noted before the host is called, so that a timed read made from inside the poll does not
        // at once poll again. The time returned is the one taken before the poll.
        last_timed_poll_ns_ = now;
        host_->poll(*this, why);
    }
    return now;
}

void Machine::poll_host(Poll why, bool for_input) {
    if (host_ == nullptr) return;
    // The flag holds only while the host's poll runs, letting it tell a request for input from a
    // timed poll.
    polling_for_input_ = for_input;
    host_->poll(*this, why);
    polling_for_input_ = false;
}

bool Machine::polling_for_input() const {
    return polling_for_input_;
}

uint32_t Machine::ticks_now() {
    const uint64_t now = timed_now(Poll::timer);
    // ticks = seconds x 1,193,180 / 65,536, without overflowing 64 bits.
    const uint64_t seconds = now / NS_PER_S, rest = now % NS_PER_S;
    // Whole seconds and the remainder are scaled apart, because nanoseconds times 1,193,180 would
    // pass 64 bits after little more than four hours. One second gives 1,193,180, which is 18
    // whole ticks.
    const uint64_t scaled = seconds * TICK_HZ_NUMERATOR + rest * TICK_HZ_NUMERATOR / NS_PER_S;
    // The count since power-on wraps at midnight; a value the program stored
    // stays as stored, moving on with the clock.
    return static_cast<uint32_t>(scaled / 65536 % TICKS_PER_DAY) + tick_adjust_;
}

// --- Interrupts ---

void Machine::interrupt(uint8_t vector, Registers& regs) {
    // Handlers change the registers in place; an unknown vector leaves them as they were.
    switch (vector) {
        case 0x10:
            video_bios(regs);
            return;
        case 0x16:
            keyboard_bios(regs);
            return;
        case 0x21:
            dos_services(regs);
            return;
        case 0x2F:
            multiplex(regs);
            return;
        case 0x33:
            mouse_driver(regs);
            return;
        default:
            return;  // no handler: the vector's IRET
    }
}

void Machine::cli() {
    interrupts_ = false;
}
void Machine::sti() {
    interrupts_ = true;
}
bool Machine::interrupt_flag() const {
    return interrupts_;
}

// --- For hosts and tests ---

Clock& Machine::clock() {
    return clock_;
}
Host* Machine::host() {
    return host_;
}
Vga& Machine::vga() {
    return vga_;
}
const Vga& Machine::vga() const {
    return vga_;
}
uint8_t* Machine::memory() {
    return ram_data_;
}
uint8_t Machine::video_mode() const {
    return mode_;
}

void Machine::push_key(uint8_t code, uint8_t shift_flags) {
    // Codes and flags are parallel queues and must grow and shrink together, since pop_key reads
    // both at one index.
    keys_.push_back(code);
    key_flags_.push_back(shift_flags & shift_flag::KEYS);
}
void Machine::push_extended_key(uint8_t scan_code, uint8_t shift_flags) {
    // The program sees two codes, 0 and then the scan code, and so needs two key reads to take one
    // such key.
    push_key(0, shift_flags);
    push_key(scan_code, shift_flags);
}
bool Machine::key_waiting() const {
    return keys_head_ < keys_.size();
}
void Machine::end_input() {
    // Keys already queued can still be read, as wait_key looks for them before it checks this.
    input_ended_ = true;
}
void Machine::resume_input() {
    input_ended_ = false;
}
bool Machine::input_ended() const {
    return input_ended_;
}

void Machine::request_close() {
    // A program that handles closing gets a count to collect. For others the first request becomes
    // an Escape key (27) and later ones end the input, so a program that ignores Escape still runs
    // out of keys.
    if (handles_close_) {
        ++close_requests_;
    } else if (closes_as_keys_++ == 0) {
        push_key(27);
    } else {
        end_input();
    }
}
void Machine::handle_close_requests(bool on) {
    handles_close_ = on;
    if (!on) close_requests_ = 0;
}
bool Machine::close_requested() const {
    return close_requests_ != 0;
}
bool Machine::take_close_request() {
    // Each call takes one request, so two requests answer true twice.
    if (close_requests_ == 0) return false;
    --close_requests_;
    return true;
}

uint8_t Machine::pop_key() {
    // A key must be waiting; callers check key_waiting() first, as nothing is tested here.
    const uint8_t code = keys_[keys_head_];
    const uint8_t flags = key_flags_[keys_head_];
    ++keys_head_;
    // Taken keys stay in the vectors until the queue runs empty, which avoids shifting the rest on
    // each read.
    if (keys_head_ == keys_.size()) {
        keys_.clear();
        key_flags_.clear();
        keys_head_ = 0;
    }
    // The shift state becomes visible when its key is taken, not when it was pushed, so INT 16h
    // reports the flags that belong to the key just read. Bits outside the key flags are kept.
    set_bda8(bios::BDA_SHIFT_FLAGS,
             static_cast<uint8_t>((bda8(bios::BDA_SHIFT_FLAGS) & ~shift_flag::KEYS) | flags));
    return code;
}

const std::string& Machine::title() const {
    return title_;
}

bool Machine::speaker_on() const {
    return speaker_on_;
}
uint32_t Machine::speaker_divisor() const {
    return pit_[2].divisor;
}
const std::vector<Tone>& Machine::tones() const {
    return tones_;
}

void Machine::trace_ports(bool on) {
    // The buffer is left unset, as it is only appended to.
    if (on && !trace_buffer_) trace_buffer_.reset(new PortWrite[TRACE_CAPACITY]);
    tracing_ = on;
}
const std::vector<PortWrite>& Machine::port_trace() const {
    // The count can run past the buffer's capacity, and an incomplete trace is refused rather than
    // returned. Otherwise only writes since the last call are added: with 5 collected and 8
    // counted, 3 are copied.
    if (trace_count_ > TRACE_CAPACITY) {
        throw std::length_error("port trace: " + std::to_string(trace_count_) +
                                " writes, more than the " + std::to_string(TRACE_CAPACITY) +
                                " it holds; clear it more often");
    }
    // Writes are only ever appended between clears.
    trace_.insert(trace_.end(), trace_buffer_.get() + trace_.size(),
                  trace_buffer_.get() + trace_count_);
    return trace_;
}
void Machine::clear_port_trace() {
    // Both must be reset together, because the size of the collected trace is also the position in
    // the buffer where the next collection starts.
    trace_count_ = 0;
    trace_.clear();
}

}  // namespace pc
