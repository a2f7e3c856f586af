/*
 * Routes clipboard text to an installed store or, without one, to a process-wide string.
 */
#include "platform/ui/Clipboard.h"

namespace platform::ui {

namespace {

Clipboard::Store& desktop() {
    static Clipboard::Store store;
    return store;
}

std::string& processText() {
    static std::string text;
    return text;
}

}  // namespace

std::string Clipboard::text() {
    return desktop().read ? desktop().read() : processText();
}

void Clipboard::setText(const std::string& text) {
    if (desktop().write) {
        desktop().write(text);
    } else {
        processText() = text;
    }
}

void Clipboard::setStore(Store store) {
    // A store missing either function becomes empty, so reads and writes never go to a
    // half-installed store.
    desktop() = store.read && store.write ? std::move(store) : Store{};
}

}  // namespace platform::ui
