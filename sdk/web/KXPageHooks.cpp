/*
 * Both calls go to the shared hook slot for KXPageHooks, which holds the installed copy.
 */
#include "sdk/web/KXPageHooks.h"

#include "sdk/core/KXHookSlot.h"

KXPageHooks KXPageHooks::current() {
    return KXHookSlot<KXPageHooks>::current();
}

void KXPageHooks::install(KXPageHooks hooks) {
    KXHookSlot<KXPageHooks>::install(std::move(hooks));
}
