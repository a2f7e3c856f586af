// Stands in for the interpreter loop in the fuzz targets, which parse, decode and bind
// script pages but never run their code. Reaching it is a fault of the target itself,
// so it stops at once rather than pass for a run.
#include <cstdio>
#include <cstdlib>

#include "classes/engine/vm/PageRunner.h"

Slot PageRunner::invokeMethod(Method* method) {
    std::fprintf(stderr, "the fuzz targets run no script code (called %s)\n",
                 method ? method->name.c_str() : "a method");
    std::abort();
}
