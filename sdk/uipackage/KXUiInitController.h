// KXUiInitController: installs the bundle's default UI package into Documents
// ("kxgame/ui/<project>"), records what it installed (pack time, folder size, project and
// node rows), checks that the installed copy is still the one recorded, and resets
// everything when it is not, so that the next start installs again. Until a copy is
// installed, pages come from the bundle.
//
// User defaults: "kx_user_default_key_ui_init" (installed and usable),
// "kx_user_default_key_default_ui_pack_time" (pack time installed) and
// "kx_user_default_key_ui_dir_size" (size of Documents "kxgame/ui").
#pragma once

#include <cstdint>

class KXUiInitController {
  public:
    static constexpr const char* kUiInitKey = "kx_user_default_key_ui_init";
    static constexpr const char* kPackTimeKey = "kx_user_default_key_default_ui_pack_time";
    static constexpr const char* kUiDirSizeKey = "kx_user_default_key_ui_dir_size";

    // Starts the installation on the global queue and returns at once.
    void initUi();
    // The installation's steps, on the calling thread (what initUi runs); true when installed.
    bool installNow();
    bool copyDefaultUiDirToDocument();
    bool savePackTime();

    static bool isInit();
    // True when the installed copy is the one recorded. While an update is being applied the
    // copy is not looked at and the answer is true: an apply records or resets the copy itself.
    static bool checkIntegrity();
    static bool saveUiDirSize();
    static void reset();

    // The start-up decision: install when not installed; else apply a waiting update when the
    // copy is intact; else reset and install again. Runs on the SDK start thread; the
    // installation goes to the global queue, or runs at once when inBackground is false.
    static void prepareUiPackage(bool inBackground = true);
    // Makes the UI paths follow the installation and the description's default project.
    static void installPathSources();
};
