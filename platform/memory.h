// What the machine can still give the program in memory.
#pragma once

#include <cstdint>

// Bytes the kernel reports as available for new allocations without
// swapping (MemAvailable), capped by the process's address-space and data
// limits; UINT64_MAX when nothing is known.
std::uint64_t MemoryAvailableBytes();
