/*
 * Both calls forward to KXHookSlot for this struct, which stores the installed set.
 */
#include "sdk/core/VIDuvuVezHooks.h"

#include "sdk/core/KXHookSlot.h"

VIDuvuVezHooks VIDuvuVezHooks::current() {
    return KXHookSlot<VIDuvuVezHooks>::current();
}

void VIDuvuVezHooks::install(VIDuvuVezHooks hooks) {
    KXHookSlot<VIDuvuVezHooks>::install(std::move(hooks));
}
