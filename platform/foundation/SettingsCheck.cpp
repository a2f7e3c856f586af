/*
 * Turns each SettingRule into at most one English problem line for the value its key holds.
 * checkSettings looks up each rule's key in the Settings, skips keys that are absent, and passes
 * present values to problemOf. problemOf switches on the rule's kind and builds the message from
 * the key and the rule's limits only, so the value itself never appears. The static SettingRule
 * builders set only the fields their kind reads, starting from the header's defaults, and several
 * are built on number or text. The helpers in the unnamed namespace format the bounds, lengths,
 * forms and key lists for those messages.
 */
#include "platform/foundation/SettingsCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/foundation/Settings.h"

namespace platform {

namespace {

std::string quoted(const std::string& key) {
    return "\"" + key + "\"";
}

// Quotes each word and separates them with a comma and a space, so {a, b} gives "a", "b"; an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words)
        text += (text.empty() ? "" : ", ") + quoted(word);
    return text;
}

// A bound as written in the table: whole numbers in full (4294967296, not 4.29497e+09).
std::string bound(double value) {
    std::ostringstream text;
    // Whole values below 1e18 in magnitude are printed through long long, which holds them
    // exactly. Fractions such as 0.25 use the stream's default format.
    if (std::trunc(value) == value && std::fabs(value) < 1e18)
        text << static_cast<long long>(value);
    else
        text << value;
    return text.str();
}

std::string range(const SettingRule& rule) {
    // Only finite ends are mentioned, since the default infinities mean no bound. With neither end
    // finite, the message gets no range text.
    const bool low = std::isfinite(rule.low), high = std::isfinite(rule.high);
    // An open low end has its own wording: positiveNumber(key, 10) gives " above 0 and at most
    // 10". When lowOpen is set but low is infinite, the closed-end cases below are used instead.
    if (rule.lowOpen && low && high) return " above " + bound(rule.low) + " and at most " + bound(rule.high);
    if (rule.lowOpen && low) return " above " + bound(rule.low);
    if (low && high) return " from " + bound(rule.low) + " to " + bound(rule.high);
    if (low) return " of at least " + bound(rule.low);
    if (high) return " of at most " + bound(rule.high);
    return {};
}

bool inRange(const SettingRule& rule, const nlohmann::json& value, bool whole) {
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    return std::isfinite(number) && !(whole && std::trunc(number) != number) &&
           (rule.lowOpen ? number > rule.low : number >= rule.low) && number <= rule.high;
}

bool hasForm(const std::string& text, SettingRule::Form form) {
    // std::all_of is true on an empty range, so an empty string has every form; only the length
    // limits in problemOf can refuse an empty string.
    auto all = [&](auto allowed) { return std::all_of(text.begin(), text.end(), allowed); };
    switch (form) {
        case SettingRule::Form::any:
            return true;
        case SettingRule::Form::lowerHex:
            return all([](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        case SettingRule::Form::printable:
            // Accepts bytes 0x20 through 0x7e, so a space passes; control bytes and every byte of
            // a non-ASCII UTF-8 sequence fail.
            return all([](char c) { return c >= 0x20 && c < 0x7f; });
        case SettingRule::Form::interfaceName:
            // Unlike printable, a space is refused here as well (c > 0x20), and the names . and ..
            // are refused outright.
            return text != "." && text != ".." &&
                   all([](char c) { return c > 0x20 && c < 0x7f && c != '/' && c != ':'; });
    }
    return false;
}

std::string lengthText(const SettingRule& rule) {
    // Equal bounds give a single number, for example 64; otherwise a span such as 1 to 15.
    if (rule.minLength == rule.maxLength) return std::to_string(rule.minLength);
    return std::to_string(rule.minLength) + " to " + std::to_string(rule.maxLength);
}

std::string formText(const SettingRule& rule) {
    switch (rule.form) {
        case SettingRule::Form::lowerHex:
            return " must be " + lengthText(rule) + " lower-case hexadecimal characters";
        case SettingRule::Form::printable:
            return " must be " + lengthText(rule) + " printable characters";
        case SettingRule::Form::interfaceName:
            return " must be a network interface name (" + lengthText(rule) +
                   " characters, without \"/\", \":\" or blanks)";
        case SettingRule::Form::any:
            break;
    }
    // Form::any breaks out to this generic wording, which still states the length limits.
    return " must be a string of " + lengthText(rule) + " characters";
}

// The problem of one present value, or empty.
std::string problemOf(const SettingRule& rule, const nlohmann::json& value) {
    const std::string key = quoted(rule.key);
    switch (rule.kind) {
        case SettingRule::Kind::string: {
            if (!value.is_string()) return key + " must be a string";
            const std::string text = value.get<std::string>();
            // Choices are checked before length and form. A value outside a non-empty choice list
            // therefore gets only the choices message.
            if (!rule.choices.empty() &&
                std::find(rule.choices.begin(), rule.choices.end(), text) == rule.choices.end())
                return key + " must be one of " + joined(rule.choices);
            // size() counts bytes. A length failure and a form failure produce the same message.
            if (text.size() < rule.minLength || text.size() > rule.maxLength || !hasForm(text, rule.form))
                return key + formText(rule);
            return {};
        }
        case SettingRule::Kind::boolean:
            // Only JSON true or false passes; 0, 1 and the string "true" all fail.
            return value.is_boolean() ? std::string() : key + " must be true or false";
        case SettingRule::Kind::number:
        case SettingRule::Kind::whole: {
            // number and whole share the range check; whole adds only the requirement of no
            // fractional part.
            const bool whole = rule.kind == SettingRule::Kind::whole;
            if (inRange(rule, value, whole)) return {};
            return key + (whole ? " must be a whole number" : " must be a number") + range(rule);
        }
        case SettingRule::Kind::wholeList: {
            // The list must have exactly rule.count elements, each a whole number in range. One
            // bad element fails the whole list with a single message.
            const bool fits = value.is_array() && value.size() == rule.count &&
                              std::all_of(value.begin(), value.end(), [&](const nlohmann::json& element) {
                                  return inRange(rule, element, true);
                              });
            if (fits) return {};
            return key + " must be a list of " + std::to_string(rule.count) + " whole numbers" + range(rule);
        }
        case SettingRule::Kind::object:
            if (!value.is_object()) return key + " must be an object";
            // Stops at the first unknown member in the object's iteration order. Member values are
            // not checked. With members empty, every member is accepted.
            for (const auto& [member, ignored] : value.items()) {
                if (!rule.members.empty() &&
                    std::find(rule.members.begin(), rule.members.end(), member) == rule.members.end())
                    return quoted(rule.key + "." + member) + " is not a setting (" + key + " holds " +
                           joined(rule.members) + ")";
            }
            return {};
    }
    return {};
}

}  // namespace

SettingRule SettingRule::text(std::string key, std::vector<std::string> choices) {
    SettingRule rule;
    rule.key = std::move(key);
    rule.choices = std::move(choices);
    return rule;
}

SettingRule SettingRule::formed(std::string key, Form form, size_t minLength, size_t maxLength) {
    // Built on text, so kind is string and choices is empty; only the form and the length bounds
    // are added.
    SettingRule rule = text(std::move(key));
    rule.form = form;
    rule.minLength = minLength;
    rule.maxLength = maxLength;
    return rule;
}

SettingRule SettingRule::flag(std::string key) {
    SettingRule rule;
    rule.key = std::move(key);
    rule.kind = Kind::boolean;
    return rule;
}

SettingRule SettingRule::number(std::string key, double low, double high) {
    SettingRule rule;
    rule.key = std::move(key);
    rule.kind = Kind::number;
    rule.low = low;
    rule.high = high;
    return rule;
}

SettingRule SettingRule::positiveNumber(std::string key, double high) {
    // The low end is 0 and open, so 0 itself is refused and the range reads " above 0 and at most
    // high".
    SettingRule rule = number(std::move(key), 0, high);
    rule.lowOpen = true;
    return rule;
}

SettingRule SettingRule::wholeNumber(std::string key, double low, double high) {
    // Takes the key and range from number and changes only kind, which adds the no-fraction check.
    SettingRule rule = number(std::move(key), low, high);
    rule.kind = Kind::whole;
    return rule;
}

SettingRule SettingRule::wholeNumbers(std::string key, size_t count, double low, double high) {
    SettingRule rule = number(std::move(key), low, high);
    rule.kind = Kind::wholeList;
    rule.count = count;
    return rule;
}

SettingRule SettingRule::object(std::string key, std::vector<std::string> members) {
    SettingRule rule;
    rule.key = std::move(key);
    rule.kind = Kind::object;
    rule.members = std::move(members);
    return rule;
}

std::vector<std::string> checkSettings(const Settings& settings, const std::vector<SettingRule>& rules) {
    std::vector<std::string> problems;
    for (const SettingRule& rule : rules) {
        // A null pointer means the key is absent. Absent keys are skipped, not reported, so no
        // rule requires its key to be present.
        const nlohmann::json* value = settings.find(rule.key);
        if (!value) continue;
        // Gives at most one problem per rule, in the rules' order. Two rules for the same key can
        // report it twice.
        if (std::string problem = problemOf(rule, *value); !problem.empty()) problems.push_back(problem);
    }
    return problems;
}

}  // namespace platform
