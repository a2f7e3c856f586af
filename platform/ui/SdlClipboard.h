// The desktop window's clipboard (SDL's) as the UI layer's clipboard.
#pragma once

namespace platform::ui {

class SdlClipboard {
  public:
    // Makes SDL's clipboard the UI layer's; does nothing without a window.
    static void install();
};

}  // namespace platform::ui
