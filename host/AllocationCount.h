#pragma once
// The host program counts the calls of the global operator new (every form), so a soak run can
// tell how many allocations a frame made. Allocations of C libraries through malloc are not
// counted.

#include <cstdint>

namespace host {

// Calls of operator new since the program started, on every thread.
uint64_t AllocationCount();

}  // namespace host
