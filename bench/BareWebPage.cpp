// The floor for showing a web page: a program that does only what any program showing a local
// page in this web engine must. It links the engine (WPE WebKit with the fdo backend's
// shared-memory frames) directly, starts it, and then, a number of times, makes a web view of the
// SDK page's size on the game's landscape screen (480 x 239 points between its bars, at 1.5 pixels per point, visible, focused and in a window),
// loads the same local page as bench/WebPageBench.cpp and waits for the first frame that shows
// the page (its middle red), handing every frame back at once and pumping the engine's main
// context whenever it has something. The first time counts from the process's start (the
// engine's libraries loaded with the program, the engine's start and its processes' first
// launch: "cold", as the SDK's first page loads and starts them); the others from making the
// view ("warm").
// bench/webpage.sh times it beside the SDK's path (web_page_bench).
//   bare_web_page [views]   (default 5: one cold, four warm, as web_page_bench)
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/RedPage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 480;
constexpr int kHeight = 239;
constexpr float kScale = 1.5f;

struct View {
    wpe_view_backend_exportable_fdo* exportable = nullptr;
    bool frameToComplete = false;
    bool pageShown = false;
};

void frameExported(void* data, wpe_fdo_shm_exported_buffer* buffer) {
    auto* view = static_cast<View*>(data);
    if (wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer)) {
        wl_shm_buffer_begin_access(shm);
        const int width = wl_shm_buffer_get_width(shm), height = wl_shm_buffer_get_height(shm);
        const int stride = wl_shm_buffer_get_stride(shm);
        const auto* rows = static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm));
        // A copy, as any consumer of the frame makes; BGRA rows.
        std::vector<uint8_t> pixels(rows, rows + static_cast<size_t>(stride) * static_cast<size_t>(height));
        view->pageShown =
            view->pageShown || bench::middleIsRed(pixels.data(), width, height, static_cast<size_t>(stride));
        wl_shm_buffer_end_access(shm);
    }
    wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(view->exportable, buffer);
    view->frameToComplete = true;
}

// Shows the page in a new web view; whether a frame of it came within ten seconds.
bool showPage(const std::string& url) {
    static const wpe_view_backend_exportable_fdo_client client = {nullptr, nullptr, &frameExported, nullptr,
                                                                  nullptr};
    View view;
    view.exportable = wpe_view_backend_exportable_fdo_create(&client, &view, kWidth, kHeight);
    wpe_view_backend* backend = wpe_view_backend_exportable_fdo_get_view_backend(view.exportable);
    WebKitWebViewBackend* viewBackend = webkit_web_view_backend_new(
        backend,
        [](gpointer data) {
            wpe_view_backend_exportable_fdo_destroy(static_cast<wpe_view_backend_exportable_fdo*>(data));
        },
        view.exportable);
    auto* webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", viewBackend, nullptr));
    wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible |
                                                     wpe_view_activity_state_focused |
                                                     wpe_view_activity_state_in_window);
    wpe_view_backend_dispatch_set_device_scale_factor(backend, kScale);
    webkit_web_view_load_uri(webView, url.c_str());
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // A tick, so that the deadline is looked at even while the engine has nothing to say.
    const guint tick = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!view.pageShown && Clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        if (view.frameToComplete) {
            view.frameToComplete = false;
            wpe_view_backend_exportable_fdo_dispatch_frame_complete(view.exportable);
        }
    }
    g_source_remove(tick);
    g_object_unref(webView);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return view.pageShown;
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// How long ago the process started, to the kernel's clock tick (its start time in
// /proc/self/stat, field 22, in ticks since boot); 0 when it cannot be read.
double millisSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t afterName = stat.rfind(')');
    if (afterName == std::string::npos) return 0;
    std::istringstream fields(stat.substr(afterName + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double started = std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - started) * 1000;
}

}  // namespace

int main(int argc, char** argv) {
    const double beforeMain = millisSinceProcessStart();
    const auto started = Clock::now();
    const int views = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;
    const fs::path folder = fs::temp_directory_path() / ("stage-bare-web-page-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "login.html") << bench::kRedPage;
    const std::string url = "file://" + (folder / "login.html").string();

    if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1") || !wpe_fdo_initialize_shm()) {
        std::fputs("bare_web_page: the engine's backend cannot start\n", stderr);
        return 1;
    }
    bool shown = showPage(url);
    const double cold = beforeMain + millisSince(started);
    std::vector<double> warm;
    for (int i = 1; i < views && shown; ++i) {
        const auto made = Clock::now();
        shown = showPage(url);
        warm.push_back(millisSince(made));
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!shown) {
        std::fputs("bare_web_page: the page showed no frame\n", stderr);
        return 1;
    }
    std::sort(warm.begin(), warm.end());
    std::printf("cold_ms %.0f warm_ms %.0f\n", cold, warm[(warm.size() - 1) / 2]);
    return 0;
}
