#pragma once
// Counts the heap allocations the benchmark program makes: every form of operator new is
// replaced in this program (and only here) by one that counts and then takes memory as usual.
// A benchmark reads the count before and after the work it measures:
//
//   const std::uint64_t before = AllocationCount();
//   engine.Step(1.0f / 60);
//   const std::uint64_t made = AllocationCount() - before;   // allocations in that frame
//
// malloc called directly (C libraries: SQLite, Bullet's aligned allocator) is not counted;
// everything our C++ code and the standard containers allocate is.

#include <cstdint>

namespace hoist {

/// Allocations through operator new since the program started (all threads).
std::uint64_t AllocationCount();

/// While on, every allocation also keeps the call stack it came from (the first 1,024 different
/// stacks since the last print, each with how often it was seen), to find what allocates in a
/// frame that should not.
void SetAllocationTrace(bool on);
/// Writes the kept call stacks to stderr (as `binary(+offset)` lines: `addr2line -f -C -e
/// BINARY OFFSET` names them) and forgets them.
void PrintAllocationTraces();

}  // namespace hoist
