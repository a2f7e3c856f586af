// stage: runs a game bundle's script pages.
//
//   stage --bundle DIR --frames N [--headless]
//
// Loads "scriptPages/PageMain" from the bundle, calls its "init", then "run" and
// "draw" once per frame, N times (0: init only). Script output goes to standard
// output, engine diagnostics to standard error. A script error ends that frame's
// script work with "error: <reason>"; the next frame runs normally.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "classes/engine/api/ScriptApi.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/PageLoader.h"
#include "classes/engine/vm/PageRunner.h"
#include "platform/foundation/Console.h"

namespace {

constexpr const char* kEntryPage = "scriptPages/PageMain";

int usage(const char* problem) {
    std::fprintf(stderr, "stage: %s\nusage: stage --bundle DIR --frames N [--headless]\n", problem);
    return 2;
}

// One guarded piece of script work: an error is logged and the stack is reset.
template <class F>
void guarded(F&& work) {
    try {
        work();
    } catch (const std::exception& e) {
        platform::Console::logf("error: %s", e.what());
        PageRunner::resetAfterError();
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string bundle;
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--bundle" && i + 1 < argc) {
            bundle = argv[++i];
        } else if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || frames < 0) return usage("--frames needs a whole number of 0 or more");
        } else if (arg == "--headless") {
            // Nothing to do until there is a window to leave out.
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }
    if (bundle.empty()) return usage("--bundle is missing");
    if (frames < 0) return usage("--frames is missing");

    std::error_code ec;
    std::filesystem::path root = std::filesystem::absolute(bundle, ec);
    if (ec || !std::filesystem::is_directory(root, ec)) {
        std::fprintf(stderr, "stage: bundle folder %s not found\n", bundle.c_str());
        return 1;
    }
    auto page = LocalPageLoader::pagePath(root, kEntryPage);
    if (!page || !std::filesystem::is_regular_file(*page, ec)) {
        std::fprintf(stderr, "stage: the bundle %s has no %s page (%s)\n", bundle.c_str(), kEntryPage,
                     page ? page->c_str() : "?");
        return 1;
    }

    OrvelAPI::setBundleRoot(root);
    PageRunner::setBundleRoot(root);
    registerScriptApi();

    PageRunner* main = nullptr;
    guarded([&] { main = PageRunner::getPageRunner(kEntryPage); });
    if (!main || main->isEmpty()) {
        std::fprintf(stderr, "stage: %s could not be loaded from %s\n", kEntryPage, bundle.c_str());
        return 1;
    }
    guarded([&] { main->invokeMethod(0, "init", "()V"); });
    for (long frame = 0; frame < frames; ++frame) {
        PageRunner::autoReleaseStack();
        guarded([&] {
            main->invokeMethod(0, "run", "()V");
            main->invokeMethod(0, "draw", "()Ljava/lang/String;");
        });
        PageRunner::retainStack();
    }
    PageRunner::resetMachine();
    return 0;
}
