// Everything of one machine that two ways of drawing the same thing must
// agree on: video memory and RAM, the latches, every register, the decoded
// state, the dirty mark, the clock and the port writes recorded.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"

struct MachineState {
    std::vector<uint32_t> planes;
    std::vector<uint8_t> ram;
    uint32_t latches;
    pc::VgaRegisters registers;
    pc::MemoryDecode decoded;
    bool dirty;
    uint64_t clock_ns;
    std::vector<pc::PortWrite> trace;
};

inline MachineState machine_state(headless::HeadlessPC& pc) {
    const pc::Vga& vga = pc.machine().vga();
    return {{vga.planes(), vga.planes() + pc::Vga::PLANE_SIZE},
            {pc.machine().memory(), pc.machine().memory() + pc::MEMORY_SIZE},
            vga.latches(),
            vga.registers(),
            vga.decoded(),
            vga.dirty(),
            pc.clock().peek_ns(),
            pc.machine().port_trace()};
}

// A fatal failure at the first difference, `what` saying which case and
// `other` what made the second state.
inline void expect_same_machine(const MachineState& a, const MachineState& b,
                                const std::string& what, const std::string& other) {
    if (a.planes != b.planes) {
        size_t i = 0;
        while (a.planes[i] == b.planes[i])
            ++i;
        FAIL() << what << ": plane word " << i << " is " << std::hex << a.planes[i] << ", " << other
               << " leave " << b.planes[i];
    }
    ASSERT_TRUE(a.ram == b.ram) << what << ": RAM";
    ASSERT_EQ(a.latches, b.latches) << what << ": latches";
    ASSERT_TRUE(a.registers == b.registers) << what << ": registers";
    ASSERT_TRUE(a.decoded == b.decoded) << what << ": decoded state";
    ASSERT_EQ(a.dirty, b.dirty) << what << ": dirty mark";
    ASSERT_EQ(a.clock_ns, b.clock_ns) << what << ": clock";
    ASSERT_EQ(a.trace.size(), b.trace.size()) << what << ": port writes";
    for (size_t i = 0; i < a.trace.size(); ++i) {
        const pc::PortWrite& x = a.trace[i];
        const pc::PortWrite& y = b.trace[i];
        ASSERT_TRUE(x.port == y.port && x.value == y.value && x.width == y.width &&
                    x.interrupts_enabled == y.interrupts_enabled)
            << what << ": port write " << i << " is " << std::hex << x.port << " " << x.value
            << ", " << other << " make " << y.port << " " << y.value;
    }
}

// A ModeType and whether the port trace records: the cases of a comparison,
// every ModeType both ways.
struct TracedMode {
    uint8_t mode_type;
    bool traced;
};

inline auto every_traced_mode() {
    std::vector<TracedMode> modes;
    for (uint8_t mode_type = 0; mode_type <= 6; ++mode_type) {
        modes.push_back({mode_type, false});
        modes.push_back({mode_type, true});
    }
    return testing::ValuesIn(modes);
}

inline std::string traced_mode_name(const testing::TestParamInfo<TracedMode>& info) {
    return "mode_type_" + std::to_string(info.param.mode_type) +
           (info.param.traced ? "_traced" : "_untraced");
}
