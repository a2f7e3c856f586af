// KXUiUpdateController: whether a UI package check is due, and the apply of a downloaded
// update: the work is done on a copy of the project folder ("<project>.update"), swapped in
// only when every node task and table change succeeded; any later failure resets the whole
// UI package so that the next start installs the bundle's default again.
//
// Applies are serialised by one process-wide lock: a second apply while one runs is refused
// and leaves the state alone. On success the pages' configuration caches are cleared on the
// main thread (through the applied hook) and the state 5 is set after that, last.
#pragma once

#include <cstdint>
#include <functional>

class KXUiUpdateController {
  public:
    static constexpr const char* kLastCheckTimeKey = "kx_user_default_key_ui_last_check_update_time";

    // Whether a check is due for an interval of hours (-1: none given).
    static bool checkUpdateFreq(int32_t hours);
    static void updateLastCheckUpdateTime();

    // State 3; applies when tasks and a pending project exist, else state 4. False when
    // nothing was applied (also when another apply is running).
    static bool updatePackageIfNeed();
    // Applies the waiting update; true on success.
    static bool updatePackage();

    // Runs on the main thread after a successful apply, before the state becomes 5: the
    // pages drop the configuration they read from the old package (navigation and tab bars).
    static void setPackageAppliedHook(std::function<void()> hook);

    // Makes the request layer ask this controller whether a check is due and run the shared
    // check (the request hooks).
    static void installRequestHooks();
};
