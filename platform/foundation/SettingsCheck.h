// Checks settings against the keys a program reads, before it starts, so that a mistake in
// the file stops the run instead of quietly becoming a default. A value of the wrong kind,
// out of its range or not among its choices, and a member a closed object does not know,
// are each one problem naming the key, never the value (settings hold secrets).
#pragma once

#include <limits>
#include <string>
#include <vector>

namespace platform {

class Settings;

struct SettingRule {
    enum class Kind { string, boolean, number, whole, object };

    std::string key;  // dotted
    Kind kind = Kind::string;
    // Numbers: the range, ends included.
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    // Strings: the values allowed (empty: any).
    std::vector<std::string> choices;
    // Objects: the only members allowed (empty: any).
    std::vector<std::string> members;

    static SettingRule text(std::string key, std::vector<std::string> choices = {});
    static SettingRule number(std::string key, double low, double high);
    static SettingRule wholeNumber(std::string key, double low, double high);
    static SettingRule object(std::string key, std::vector<std::string> members = {});
};

// The problems of the settings under the rules, in the rules' order; keys the rules do not
// name are not checked.
std::vector<std::string> checkSettings(const Settings& settings, const std::vector<SettingRule>& rules);

}  // namespace platform
