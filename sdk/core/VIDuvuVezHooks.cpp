#include "sdk/core/VIDuvuVezHooks.h"

#include "sdk/core/HookSlot.h"

VIDuvuVezHooks VIDuvuVezHooks::current() {
    return HookSlot<VIDuvuVezHooks>::current();
}

void VIDuvuVezHooks::install(VIDuvuVezHooks hooks) {
    HookSlot<VIDuvuVezHooks>::install(std::move(hooks));
}
