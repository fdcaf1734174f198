// The DOS program's calls that are out of line in both forms (string
// instructions split at segment wraps, far copies, int86 and conventional
// memory) and the machine's attachment.
#include "platform/dos_inline.h"

#include <algorithm>

namespace dos {

namespace detail {
pc::Machine* attached = nullptr;
uint32_t attachment = 0;
#ifdef DOS_COUNT_ACCESSES
uint64_t accesses = 0;
#endif
}  // namespace detail

uint64_t accesses() {
#ifdef DOS_COUNT_ACCESSES
    return detail::accesses;
#else
    return 0;
#endif
}

void attach(pc::Machine* machine) {
    detail::attached = machine;
    ++detail::attachment;
}

namespace {

// Calls op(linear, n) for successive runs of a count-byte string starting at
// seg:off going up (or down), each run inside the segment without wrapping
// its 16-bit offset; op returns false to stop early.
template <typename Op>
void forward_runs(uint16_t seg, uint16_t off, uint32_t count, Op op) {
    while (count > 0) {
        const uint32_t room = 0x10000u - off;
        const uint32_t n = std::min(count, room);
        if (!op(pc::linear_address(seg, off), n)) return;
        count -= n;
        off = static_cast<uint16_t>(off + n);
    }
}

}  // namespace

void detail::rep_stosb_split(uint16_t seg, uint16_t off, uint8_t value, uint32_t count) {
    forward_runs(seg, off, count, [&](uint32_t a, uint32_t n) {
        machine().fill8(a, value, n);
        return true;
    });
}

void detail::rep_movsb_split(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff,
                             uint32_t count) {
    pc::Machine& m = machine();
    while (count > 0) {
        // The longest run in which neither offset wraps.
        const uint32_t n = std::min({count, 0x10000u - doff, 0x10000u - soff});
        m.copy8(pc::linear_address(dseg, doff), pc::linear_address(sseg, soff), n, false);
        count -= n;
        doff = static_cast<uint16_t>(doff + n);
        soff = static_cast<uint16_t>(soff + n);
    }
}

void rep_movsb_down(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff, uint32_t count) {
    detail::count(count);
    pc::Machine& m = machine();
    while (count > 0) {
        // Going down, an offset wraps after it passes 0: runs of offset + 1 bytes.
        const uint32_t n = std::min({count, doff + 1u, soff + 1u});
        m.copy8(pc::linear_address(dseg, doff), pc::linear_address(sseg, soff), n, true);
        count -= n;
        doff = static_cast<uint16_t>(doff - n);
        soff = static_cast<uint16_t>(soff - n);
    }
}

namespace {
uint32_t scan(uint16_t seg, uint16_t off, uint8_t al, uint32_t count, bool until_equal) {
    uint32_t done = 0;
    uint32_t found = count;
    forward_runs(seg, off, count, [&](uint32_t a, uint32_t n) {
        const uint32_t i = machine().scan8(a, al, n, until_equal);
        if (i < n) {
            found = done + i;
            return false;
        }
        done += n;
        return true;
    });
    return found;
}
}  // namespace

uint32_t detail::scan_split(uint16_t seg, uint16_t off, uint8_t al, uint32_t count,
                            bool until_equal) {
    return scan(seg, off, al, count, until_equal);
}

void copy_to_far(uint16_t seg, uint16_t off, const void* src, size_t count) {
    detail::count(count);
    const uint8_t* p = static_cast<const uint8_t*>(src);
    pc::Machine& m = machine();
    for (size_t i = 0; i < count; ++i) {
        m.write8(pc::linear_address(seg, static_cast<uint16_t>(off + i)), p[i]);
    }
}

void copy_from_far(void* dst, uint16_t seg, uint16_t off, size_t count) {
    detail::count(count);
    uint8_t* p = static_cast<uint8_t*>(dst);
    pc::Machine& m = machine();
    // Up to where the offset wraps, then on from offset 0, as often as needed.
    while (count != 0) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(count, 0x10000u - off));
        m.read_bytes(pc::linear_address(seg, off), p, n);
        p += n;
        count -= n;
        off = static_cast<uint16_t>(off + n);
    }
}

void int86(uint8_t vector, const Registers& in, Registers& out) {
    Registers regs = in;
    machine().interrupt(vector, regs);
    out = regs;
}

uint16_t allocate_paragraphs(uint16_t paragraphs) {
    Registers r;
    r.ax = 0x4800;
    r.bx = paragraphs;
    machine().interrupt(0x21, r);
    return (r.flags & Registers::CARRY) ? 0 : r.ax;
}

}  // namespace dos
