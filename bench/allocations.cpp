// The counting operator new of allocations.h. The count is a relaxed atomic: the render
// benchmarks' driver threads allocate too, and a count needs no ordering with anything else.

#include "bench/allocations.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Counts calls, not bytes, and never goes down, since the deletes leave it alone. To measure a
// piece of code, take the difference of two readings.
std::atomic<std::uint64_t> gAllocations{0};

// The traces: fixed memory, filled only by the thread that switched tracing on (the stack walk
// may itself allocate the first time; `gInTrace` keeps that from recursing).
constexpr int kTraces = 1024, kDepth = 14;
// Rows below gTraces hold distinct stacks; row gTraces is scratch space for the next walk. A
// growing container here would itself call operator new.
void* gTrace[kTraces][kDepth];
int gTraceDepth[kTraces];
int gTraceCount[kTraces];  // allocations seen with that stack
int gTraces = 0;
std::atomic<bool> gTracing{false};
thread_local bool gInTrace = false;

void Trace() {
    // Without a free row there is nowhere to put the walk, so a full table also stops counting the
    // stacks it already knows, until PrintAllocationTraces empties it.
    if (!gTracing.load(std::memory_order_relaxed) || gInTrace || gTraces >= kTraces) return;
    gInTrace = true;
    void** stack = gTrace[gTraces];
    // Deeper stacks keep only their innermost 14 frames, so callers that differ further out share
    // a row.
    const int depth = backtrace(stack, kDepth);
    bool known = false;
    for (int i = 0; i < gTraces && !known; ++i) {
        known = gTraceDepth[i] == depth;
        for (int d = 0; known && d < depth; ++d) known = gTrace[i][d] == stack[d];
        if (known) ++gTraceCount[i];
    }
    // With gTraces at 3, the walk sits in row 3. If it matched row 1, only that count rose and the
    // next walk overwrites row 3; otherwise row 3 is claimed and gTraces becomes 4.
    if (!known) {
        gTraceDepth[gTraces] = depth;
        gTraceCount[gTraces] = 1;
        ++gTraces;
    }
    gInTrace = false;
}

void* Allocate(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    // malloc(0) may return null, which would pass for a failure, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + a - 1) / a * a;
    // For 100 bytes aligned to 64, rounded is 163 / 64 * 64 = 128. For 0 bytes it is 0, and one
    // whole alignment is asked for instead.
    if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace hoist {
std::uint64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

void SetAllocationTrace(bool on) { gTracing.store(on, std::memory_order_relaxed); }

void PrintAllocationTraces() {
    for (int i = 0; i < gTraces; ++i) {
        std::fprintf(stderr, "allocation stack %d, %d times:\n", i + 1, gTraceCount[i]);
        // backtrace_symbols_fd writes to the descriptor directly, past stdio, so the heading is
        // flushed first to stay above its frames.
        std::fflush(stderr);
        // Skips Trace and Allocate themselves.
        if (gTraceDepth[i] > 2) backtrace_symbols_fd(gTrace[i] + 2, gTraceDepth[i] - 2, STDERR_FILENO);
    }
    // Resetting the number is enough: depth and count are set afresh when a row is claimed.
    gTraces = 0;
}
}  // namespace hoist

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Allocate reports failure by throwing, and an exception leaving a noexcept function would end the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}

// Memory from malloc and from aligned_alloc both goes back through free, so the forms below need
// neither size nor alignment. A different allocator above means changing all of these too.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
