// Checks settings against the keys a program reads, before it starts, so that a mistake in
// the file stops the run instead of quietly becoming a default. A value of the wrong kind,
// out of its range, not among its choices or not of its form, and a member a closed object
// does not know, are each one problem naming the key, never the value (settings hold secrets).
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace platform {

class Settings;

struct SettingRule {
    enum class Kind { string, boolean, number, whole, wholeList, object };
    // The form of a string.
    enum class Form {
        any,
        lowerHex,       // "0"-"9", "a"-"f"
        printable,      // printable ASCII
        interfaceName,  // a network interface's name: no "/", ":" or blanks, not "." or ".."
    };

    std::string key;  // dotted
    Kind kind = Kind::string;
    // Numbers (and the elements of a list): the range, ends included unless lowOpen.
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool lowOpen = false;
    // Strings: the values allowed (empty: any), the form and the length in characters.
    std::vector<std::string> choices;
    Form form = Form::any;
    size_t minLength = 0;
    size_t maxLength = std::numeric_limits<size_t>::max();
    // Lists: how many elements.
    size_t count = 0;
    // Objects: the only members allowed (empty: any).
    std::vector<std::string> members;

    static SettingRule text(std::string key, std::vector<std::string> choices = {});
    // A string of the form, of length characters (or minLength to maxLength).
    static SettingRule formed(std::string key, Form form, size_t minLength, size_t maxLength);
    static SettingRule flag(std::string key);
    static SettingRule number(std::string key, double low, double high);
    // A number above 0, at most high.
    static SettingRule positiveNumber(std::string key, double high);
    static SettingRule wholeNumber(std::string key, double low, double high);
    // A list of count whole numbers, each from low to high.
    static SettingRule wholeNumbers(std::string key, size_t count, double low, double high);
    static SettingRule object(std::string key, std::vector<std::string> members = {});
};

// The problems of the settings under the rules, in the rules' order; keys the rules do not
// name are not checked.
std::vector<std::string> checkSettings(const Settings& settings, const std::vector<SettingRule>& rules);

}  // namespace platform
