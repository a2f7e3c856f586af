/*
 * Wraps the engine's pasteboard singleton: clear() writes an empty string map to it, and
 * giveCopiedText() reads its UTF-8 plain text and, only when the engine returned data, copies it
 * to ui::Clipboard.
 */
#include "platform/web/WpePasteboard.h"

#include <optional>
#include <string>

#include "platform/ui/Clipboard.h"
#include "platform/web/WpeLibrary.h"

namespace platform::web {

namespace {

// The engine's type of plain text.
constexpr const char* kPlainText = "text/plain;charset=utf-8";

wpe_pasteboard* pasteboard() {
    return wpe().wpe_pasteboard_get_singleton();
}

std::optional<std::string> plainText() {
    wpe_pasteboard_string text{};
    wpe().wpe_pasteboard_get_string(pasteboard(), kPlainText, &text);
    // Null data means no plain text was there: nothing to free, and the clipboard is left
    // untouched.
    if (text.data == nullptr) return std::nullopt;
    std::string copy(text.data, text.length);
    wpe().wpe_pasteboard_string_free(&text);
    return copy;
}

}  // namespace

void WpePasteboard::clear() {
    wpe_pasteboard_string_map nothing{nullptr, 0};
    wpe().wpe_pasteboard_write(pasteboard(), &nothing);
}

void WpePasteboard::giveCopiedText() {
    if (std::optional<std::string> text = plainText()) ui::Clipboard::setText(*text);
}

}  // namespace platform::web
