// The desktop's way of opening an address: the handler UrlOpener uses outside tests. Only
// web addresses (http and https) are opened; the desktop's opener ("xdg-open") is spawned
// directly, without a shell, with the address as its one argument, and is not waited for.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

class DesktopUrlOpener {
  public:
    // Runs the command (program first) without a shell; true when it started.
    using Spawner = std::function<bool(const std::vector<std::string>& command)>;

    // True for "http://" or "https://" (any case) followed by a host, with no spaces or
    // control characters anywhere.
    static bool isWebAddress(const std::string& url);
    // Opens a web address with the spawner (the real one when none is given); anything
    // else is refused.
    static bool open(const std::string& url, const Spawner& spawner = {});
    // Makes this UrlOpener's handler.
    static void install();
};

}  // namespace platform::ui
