// What the SDK's pages take from the UI package manager: business names of page addresses and
// common placeholders (the project description's), the installed package's state, integrity
// and reset, and the update apply. The manager installs them; until then there is no
// business, placeholders stay, the package counts as not installed and no update applies.
// Read as copies under a lock, so any thread may install or run them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct KXPageSources {
    std::function<std::string(std::string_view url)> businessNameOfURL;
    std::function<std::string(std::string_view url)> replaceURLWithCommonParam;
    std::function<bool()> isInit;
    std::function<bool()> checkIntegrity;
    std::function<void()> reset;
    // Applies a downloaded update (the update thread's body); moves uiUpdateState to 4 or 5.
    std::function<void()> updatePackageIfNeed;

    static KXPageSources current();
    static void install(KXPageSources sources);

    // The calls, with their defaults when nothing is installed.
    static std::string businessNameOf(std::string_view url);
    static std::string withCommonParams(std::string_view url);
};
