// The desktop's clipboard as the UI layer copies to it and pastes from it, text only. The
// desktop window installs its own; without one (a headless run, a test) the process keeps a
// clipboard of its own. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace platform::ui {

class Clipboard {
  public:
    struct Store {
        std::function<std::string()> read;
        std::function<void(const std::string& text)> write;
    };

    // UTF-8; "" when the clipboard holds no text.
    static std::string text();
    static void setText(const std::string& text);
    // Installs the desktop's clipboard; an empty store goes back to the process's own.
    static void setStore(Store store);
};

}  // namespace platform::ui
