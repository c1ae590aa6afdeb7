// Giving up the privileges that port access needed, once the ports are taken
// (which ones stay is PrivilegePlanFor's decision, platform/real/real_process.h).
#pragma once

#include <cstdint>

// The process gives up what the plan for its user IDs says: a setuid-root
// binary becomes the user who ran it for good, and the calling thread keeps
// only the planned capabilities. Granted ioperm permissions and open ppdev
// descriptors stay usable. Ends the process when root cannot be given up.
void DropProcessPrivileges();
// Keeps only the capabilities in w64Keep (bit n: capability n) for the calling
// thread, and lets nothing it starts gain any.
void DropThreadCapabilities(std::uint64_t w64Keep);
