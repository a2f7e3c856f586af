/*
 * Parses six-digit hexadecimal colour text into opaque components in 0..1, falling back to red,
 * and inverts colours.
 */
#include "sdk/web/KXColorUtil.h"

#include <cctype>
#include <string>

platform::ui::Color KXColorUtil::colorWithHexString(std::string_view text) {
    const platform::ui::Color red{1, 0, 0, 1};
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    std::string upper;
    for (char c : text)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Checked before any prefix is stripped; the exact length of six is checked again afterwards.
    if (upper.size() < 6) return red;
    if (upper.rfind("0X", 0) == 0) upper.erase(0, 2);
    if (upper.rfind("#", 0) == 0) upper.erase(0, 1);
    if (upper.size() != 6 || upper.find_first_not_of("0123456789ABCDEF") != std::string::npos) return red;
    // Each pair of digits becomes 0..255 divided by 255, so "#FF8000" gives 1, 128/255 ≈ 0.502 and
    // 0.
    auto pair = [&](size_t at) { return std::stoi(upper.substr(at, 2), nullptr, 16) / 255.0; };
    return {pair(0), pair(2), pair(4), 1};
}

platform::ui::Color KXColorUtil::complementaryColorWithColor(const platform::ui::Color& color) {
    return {1 - color.red, 1 - color.green, 1 - color.blue, 1};
}
