// How many processors the program may run on.
#pragma once

namespace platform {

// The processors this process may be scheduled on (its affinity mask, which a container or
// `taskset` may narrow below the machine's count); at least 1.
unsigned availableProcessors();

}  // namespace platform
