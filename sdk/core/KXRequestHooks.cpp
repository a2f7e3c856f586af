#include "sdk/core/KXRequestHooks.h"

#include "sdk/core/KXHookSlot.h"

KXRequestHooks KXRequestHooks::current() {
    return KXHookSlot<KXRequestHooks>::current();
}

void KXRequestHooks::install(KXRequestHooks hooks) {
    KXHookSlot<KXRequestHooks>::install(std::move(hooks));
}
