/*
 * Keeps the web hooks in a KXHookSlot. showLoginEntryPage runs a copy, so a hook installed during
 * the call does not change the one it runs.
 */
#include "sdk/core/KXWebHooks.h"

#include "sdk/core/KXHookSlot.h"

KXWebHooks KXWebHooks::current() {
    return KXHookSlot<KXWebHooks>::current();
}

void KXWebHooks::install(KXWebHooks hooks) {
    KXHookSlot<KXWebHooks>::install(std::move(hooks));
}

void KXWebHooks::showLoginEntryPage() {
    const KXWebHooks hooks = current();
    if (hooks.loadLoginEntryPage) hooks.loadLoginEntryPage();
}
