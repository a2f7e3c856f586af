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

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words)
        text += (text.empty() ? "" : ", ") + quoted(word);
    return text;
}

std::string range(const SettingRule& rule) {
    std::ostringstream text;
    if (std::isfinite(rule.low) && std::isfinite(rule.high))
        text << " from " << rule.low << " to " << rule.high;
    else if (std::isfinite(rule.low))
        text << " of at least " << rule.low;
    else if (std::isfinite(rule.high))
        text << " of at most " << rule.high;
    return text.str();
}

// The problem of one present value, or empty.
std::string problemOf(const SettingRule& rule, const nlohmann::json& value) {
    const std::string key = quoted(rule.key);
    switch (rule.kind) {
        case SettingRule::Kind::string:
            if (!value.is_string()) return key + " must be a string";
            if (!rule.choices.empty() &&
                std::find(rule.choices.begin(), rule.choices.end(), value.get<std::string>()) == rule.choices.end())
                return key + " must be one of " + joined(rule.choices);
            return {};
        case SettingRule::Kind::boolean:
            return value.is_boolean() ? std::string() : key + " must be true or false";
        case SettingRule::Kind::number:
        case SettingRule::Kind::whole: {
            const bool whole = rule.kind == SettingRule::Kind::whole;
            const std::string wanted = (whole ? " must be a whole number" : " must be a number") + range(rule);
            if (!value.is_number()) return key + wanted;
            const double number = value.get<double>();
            if (!std::isfinite(number) || (whole && std::trunc(number) != number) || number < rule.low ||
                number > rule.high)
                return key + wanted;
            return {};
        }
        case SettingRule::Kind::object:
            if (!value.is_object()) return key + " must be an object";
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

SettingRule SettingRule::number(std::string key, double low, double high) {
    SettingRule rule;
    rule.key = std::move(key);
    rule.kind = Kind::number;
    rule.low = low;
    rule.high = high;
    return rule;
}

SettingRule SettingRule::wholeNumber(std::string key, double low, double high) {
    SettingRule rule = number(std::move(key), low, high);
    rule.kind = Kind::whole;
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
        const nlohmann::json* value = settings.find(rule.key);
        if (!value) continue;
        if (std::string problem = problemOf(rule, *value); !problem.empty()) problems.push_back(problem);
    }
    return problems;
}

}  // namespace platform
