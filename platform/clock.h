// The millisecond tick the progress display and the run summary count in.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock, as unsigned 32 bits; differences wrap like the counter.
uint32_t tickCount();

}  // namespace platform
