// The floating button's and menu's configuration files ("float_button.json",
// "float_menu.json"): the current UI project's "conf" folder first, else the bundle's file of
// that name; only a JSON object counts. Image paths inside them are relative to the project.
#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/ui/ImageView.h"

namespace KXFloatConfig {

// The file's object, or null when there is none.
nlohmann::json load(std::string_view fileName);
// The picture at a project-relative path; null when missing or unreadable.
std::shared_ptr<const platform::ui::UiImage> image(const nlohmann::json& config, const char* key);
double number(const nlohmann::json& config, const char* key);

}  // namespace KXFloatConfig
