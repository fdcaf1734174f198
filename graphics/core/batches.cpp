// The installed batches and the checked calls of them.
#include "graphics/core/batches.h"

namespace {
constexpr DriverBatches no_batches = {};
}  // namespace

const DriverBatches* driver_batches = &no_batches;

void install_driver_batches(const DriverBatches& batches) {
    driver_batches = &batches;
}

void fill_spans(const SpanRow* spans, uint16_t count) {
    const DriverBatches& b = *driver_batches;
    if (b.fill_spans != nullptr && GraphState.driver.fill_rect == b.fill_rect) {
        b.fill_spans(spans, count);
        return;
    }
    for (uint16_t i = 0; i < count; ++i) {
        const SpanRow& s = spans[i];
        GraphState.pattern_row = s.pattern_row;
        GraphState.driver.fill_rect(s.x0, s.y, s.x1, s.y);
    }
}
