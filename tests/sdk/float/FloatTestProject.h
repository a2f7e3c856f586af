// The UI project the floating-button screen tests draw: a 50 x 50 orange button (green when
// expanded), a dark menu background and three items ("center", "bbs", "gift") with yellow icons,
// blue while pressed.
#pragma once

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/sdk/tips/TipsTestImages.h"

namespace floattest {

inline void writeFloatProject(const std::filesystem::path& project) {
    tipstest::writeTestPng(project / "img/float.png", 50, 50, 0xF08020FF);
    tipstest::writeTestPng(project / "img/float_open.png", 50, 50, 0x20A040FF);
    tipstest::writeTestPng(project / "img/menu.png", 40, 20, 0x202020FF);
    tipstest::writeTestPng(project / "img/item.png", 40, 30, 0xE0E040FF);
    tipstest::writeTestPng(project / "img/item_pressed.png", 4, 4, 0x3060E0FF);
    std::filesystem::create_directories(project / "conf");
    std::ofstream(project / "conf/float_button.json")
        << R"({"width": 50, "height": 50, "defaultIcon": "img/float.png", "expandedIcon": "img/float_open.png"})";
    nlohmann::json items = nlohmann::json::array();
    for (const char* name : {"center", "bbs", "gift"})
        items.push_back({{"defaultIcon", "img/item.png"}, {"marginLeft", 8}, {"marginRight", 8}, {"title", name},
                         {"titleFontSize", 9}, {"action", {{"business", name}}},
                         {"selectedBackgroundIcon", "img/item_pressed.png"}});
    std::ofstream(project / "conf/float_menu.json")
        << nlohmann::json{{"leftBackgroundImage", "img/menu.png"}, {"rightBackgroundImage", "img/menu.png"},
                          {"menuItems", items}}
               .dump();
}

}  // namespace floattest
