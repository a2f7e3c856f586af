// The probe's own operator new and delete (every form but the aligned ones, which keep each other
// company), over malloc and free, with the fault an armed thread meets.
#include "tests/app/CrashProbeAllocations.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace crashprobe {
namespace {

// The thread-local arming state that meetTheFault reads on each throwing allocation of this
// thread.
struct Armed {
    AllocationFault fault = AllocationFault::signal;
    std::size_t reasonSize = 0;  // 0 while not armed
    bool reasonCopied = false;
};
thread_local Armed t_armed;
std::atomic<bool> g_signalled{false};

void meetTheFault(std::size_t size) {
    Armed& armed = t_armed;
    // Only an armed thread is affected.
    if (armed.reasonSize == 0) return;
    if (!armed.reasonCopied) {
        // Allocations up to reasonSize pass. The first larger one counts as the reason's copy and
        // also passes. Example: armed with 5000, a 5001-byte allocation sets this flag.
        armed.reasonCopied = size > armed.reasonSize;
        return;
    }
    // The fault comes on the next allocation after the copy. The thread disarms first, so the
    // throw or the signal's own allocations do not meet it again.
    armed.reasonSize = 0;
    if (armed.fault == AllocationFault::outOfMemory) throw std::bad_alloc();
    // The flag is set before the raise, so the watcher thread sees it before the signal ends
    // anything.
    g_signalled.store(true);
    raise(SIGSEGV);
}

void* allocate(std::size_t size) {
    meetTheFault(size);
    // A zero size is raised to one, so new(0) still returns a non-null pointer; a malloc failure
    // becomes std::bad_alloc.
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void armAllocationFault(AllocationFault fault, std::size_t reasonSize) {
    // Arming also clears reasonCopied; a reasonSize of 0 leaves the thread unarmed.
    t_armed = Armed{fault, reasonSize, false};
}

bool allocationFaultSignalled() {
    return g_signalled.load();
}

}  // namespace crashprobe

void* operator new(std::size_t size) {
    return crashprobe::allocate(size);
}
void* operator new[](std::size_t size) {
    return crashprobe::allocate(size);
}
// The nothrow forms skip meetTheFault, so they never meet the fault.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
// Every delete form frees with std::free, to match the malloc under each new above.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
