// Batches of slot calls: one call of the driver for a run of what would be
// one DriverTable slot call each, so that the driver can hand the whole
// batch's port writes and memory accesses to one run of the machine.
//
// A batch routine does exactly what the calls of the slot routine it stands
// for would do, one per item, in order. It stands for the driver's own
// routine only: a program may store its own routine in a slot, and then
// that routine is called per item. The library's shapes, fills and text
// reach the batches through the calls below, which check.
#pragma once
#include <cstdint>

#include "graphics/core/graphics.h"

// fill_rect(x0, y, x1, y) with GraphState.pattern_row = pattern_row.
struct SpanRow {
    int16_t x0, x1, y;
    uint8_t pattern_row;
};

struct DriverBatches {
    // Each batch beside the slot routine it stands for; a null batch is
    // made of the slot calls.
    void (*fill_rect)(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
    void (*fill_spans)(const SpanRow* spans, uint16_t count);
};

// The set of the ModeType graphics_init installed: no batches until then.
extern const DriverBatches* driver_batches;
void install_driver_batches(const DriverBatches& batches);

// The spans in order; GraphState.pattern_row is left as the last span set it.
void fill_spans(const SpanRow* spans, uint16_t count);
