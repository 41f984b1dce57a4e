/*
 * Reads CLOCK_MONOTONIC and truncates its milliseconds to 32 bits, so the tick wraps about every
 * 49.7 days.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

uint32_t tickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

}  // namespace platform
