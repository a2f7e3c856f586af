// KXColorUtil: colours written as hexadecimal text in the UI configuration files.
#pragma once

#include <string_view>

#include "platform/ui/Color.h"

class KXColorUtil {
  public:
    // "RRGGBB", optionally after "#" or "0x" and with blanks around, any case; anything else
    // gives pure red. Fully opaque.
    static platform::ui::Color colorWithHexString(std::string_view text);
    // (1 - r, 1 - g, 1 - b), fully opaque.
    static platform::ui::Color complementaryColorWithColor(const platform::ui::Color& color);
};
