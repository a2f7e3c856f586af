/*
 * Accepts only http or https addresses that have a host and contain no spaces or control bytes. It
 * then starts xdg-open on the address through posix_spawnp, or through an injected spawner, and
 * returns without waiting. Install registers this as UrlOpener's handler.
 */
#include "platform/ui/DesktopUrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "platform/foundation/Console.h"
#include "platform/ui/UrlOpener.h"

extern char** environ;

namespace platform::ui {

namespace {

bool spawnDetached(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    // posix_spawnp needs a null-terminated argument list; the pointers stay valid because command
    // outlives the call.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Reaped in the background, so it never lingers as a zombie.
    std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
    return true;
}

bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char given) {
               // Only the text is lowered, so every prefix passed in must be written in lower
               // case.
               return std::tolower(static_cast<unsigned char>(given)) == wanted;
           });
}

}  // namespace

bool DesktopUrlOpener::isWebAddress(const std::string& url) {
    size_t rest = 0;
    if (startsWithNoCase(url, "http://"))
        rest = 7;
    else if (startsWithNoCase(url, "https://"))
        rest = 8;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/') return false;
    // Bytes 0x20 and below cover space and the control characters; the cast keeps UTF-8 bytes
    // above 0x7F from reading as negative, so they pass.
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

bool DesktopUrlOpener::open(const std::string& url, const Spawner& spawner) {
    if (!isWebAddress(url)) {
        Console::log("only http and https addresses are opened");
        return false;
    }
    const std::vector<std::string> command{"xdg-open", url};
    return spawner ? spawner(command) : spawnDetached(command);
}

void DesktopUrlOpener::install() {
    UrlOpener::setHandler([](const std::string& url) { return open(url); });
}

}  // namespace platform::ui
