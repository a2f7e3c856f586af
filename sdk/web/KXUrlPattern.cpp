#include "sdk/web/KXUrlPattern.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "platform/foundation/Console.h"

namespace {

// ICU's time limit counts steps of its match loop in units of about a few million; this
// bounds a match to well under a second on pathological patterns.
constexpr int32_t kTimeLimit = 5;
constexpr int32_t kStackLimitBytes = 64 * 1024;

}  // namespace

KXUrlPattern::KXUrlPattern(const std::string& pattern) : pattern_(pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    compiled_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
    if (U_FAILURE(status)) {
        compiled_.reset();
        platform::Console::logf("page address pattern does not compile (%s): %s", u_errorName(status), pattern.c_str());
    }
}

KXUrlPattern::~KXUrlPattern() = default;
KXUrlPattern::KXUrlPattern(KXUrlPattern&&) noexcept = default;
KXUrlPattern& KXUrlPattern::operator=(KXUrlPattern&&) noexcept = default;

bool KXUrlPattern::matchesWhole(std::string_view text) const {
    if (!compiled_) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(input, status));
    if (U_FAILURE(status)) return false;
    matcher->setTimeLimit(kTimeLimit, status);
    matcher->setStackLimit(kStackLimitBytes, status);
    const bool matched = matcher->matches(status);
    if (U_FAILURE(status)) {
        platform::Console::logf("page address pattern gave up (%s): %s", u_errorName(status), pattern_.c_str());
        return false;
    }
    return matched;
}

std::vector<KXUrlPattern> KXUrlPattern::listOf(const nlohmann::json& list) {
    std::vector<KXUrlPattern> patterns;
    if (!list.is_array()) return patterns;
    for (const auto& pattern : list)
        if (pattern.is_string()) patterns.emplace_back(pattern.get<std::string>());
    return patterns;
}

bool KXUrlPattern::anyMatchesWhole(const std::vector<KXUrlPattern>& patterns, std::string_view text) {
    for (const KXUrlPattern& pattern : patterns)
        if (pattern.matchesWhole(text)) return true;
    return false;
}

std::string KXUrlPattern::describe(const std::vector<KXUrlPattern>& patterns) {
    std::string text;
    for (const KXUrlPattern& p : patterns) text += (text.empty() ? "" : ",") + p.pattern();
    return text;
}
