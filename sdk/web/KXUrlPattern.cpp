#include "sdk/web/KXUrlPattern.h"

#include <unicode/ustring.h>

#include "platform/foundation/Console.h"
#include "platform/foundation/IcuI18nLibrary.h"

namespace {

// ICU's time limit counts steps of its match loop in units of about a few million; this
// bounds a match to well under a second on pathological patterns.
constexpr int32_t kTimeLimit = 5;
constexpr int32_t kStackLimitBytes = 64 * 1024;

// UTF-16 of a UTF-8 text, a malformed sequence read as U+FFFD.
std::u16string utf16Of(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    std::u16string converted(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(converted.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    return converted;
}

}  // namespace

void KXUrlPattern::Closer::operator()(URegularExpression* expression) const {
    platform::loadIcuI18n()->uregex_close(expression);
}

KXUrlPattern::KXUrlPattern(const std::string& pattern) : pattern_(pattern) {
    const platform::IcuI18nApi* icu = platform::loadIcuI18n();
    if (icu == nullptr) return;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const std::u16string text = utf16Of(pattern);
    // An empty pattern is given as an empty NUL-terminated text: a length of 0 is refused.
    const int32_t length = text.empty() ? -1 : static_cast<int32_t>(text.size());
    compiled_.reset(icu->uregex_open(text.c_str(), length, 0, &parseError, &status));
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
    const platform::IcuI18nApi* icu = platform::loadIcuI18n();
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string input = utf16Of(text);
    // A matcher of its own for each match, so that threads can match at once.
    std::unique_ptr<URegularExpression, Closer> matcher(icu->uregex_clone(compiled_.get(), &status));
    if (U_FAILURE(status)) return false;
    icu->uregex_setText(matcher.get(), input.data(), static_cast<int32_t>(input.size()), &status);
    icu->uregex_setTimeLimit(matcher.get(), kTimeLimit, &status);
    icu->uregex_setStackLimit(matcher.get(), kStackLimitBytes, &status);
    const bool matched = icu->uregex_matches(matcher.get(), -1, &status);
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
