/*
 * Stores the one process-wide hook set through HookSlot, and hands it back by value.
 */
#include "sdk/core/KXRequestHooks.h"

#include "sdk/core/HookSlot.h"

KXRequestHooks KXRequestHooks::current() {
    return HookSlot<KXRequestHooks>::current();
}

void KXRequestHooks::install(KXRequestHooks hooks) {
    HookSlot<KXRequestHooks>::install(std::move(hooks));
}
