// What the core's controllers ask of the SDK's web side: showing the login entry page in the SDK
// web view when a session could not be renewed. The web side installs its hooks when the SDK
// starts; until then nothing happens. Hooks are read as copies under a lock.
#pragma once

#include <functional>

struct KXWebHooks {
    // Loads the login entry page in the SDK web view now shown (nothing when none is shown).
    std::function<void()> loadLoginEntryPage;

    static KXWebHooks current();
    static void install(KXWebHooks hooks);
    // Runs loadLoginEntryPage when installed.
    static void showLoginEntryPage();
};
