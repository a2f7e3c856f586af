// Allocation faults the crash probe puts into a crashing thread's own crash path.
#pragma once

#include <cstddef>

namespace crashprobe {

enum class AllocationFault { signal, outOfMemory };

// Arms the calling thread, about to throw an exception whose reason is `reasonSize` bytes long:
// once the crash path has copied that reason, its next allocation (the frame search's) raises
// SIGSEGV or throws std::bad_alloc.
void armAllocationFault(AllocationFault fault, std::size_t reasonSize);

// Whether an armed thread has raised its SIGSEGV.
bool allocationFaultSignalled();

}  // namespace crashprobe
