// Counts the heap allocations of the whole program: a benchmark linking this file replaces
// the global operator new with one that counts, so it can report allocations per frame.
#pragma once

namespace bench {

// Allocations made through operator new since the program started.
long allocationCount();

}  // namespace bench
