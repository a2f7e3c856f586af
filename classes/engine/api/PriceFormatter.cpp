/*
 * Formats a decimal price string as currency through ICU loaded at run time. Every failure point
 * returns the input text: an empty price, ICU unavailable, the formatter failing to open,
 * formatting failing, or the UTF-8 conversion failing. The result is formatted into a UTF-16
 * buffer, retried once at the size ICU reports. It is then converted to UTF-8 with a measuring
 * pass before the writing pass.
 */
#include "classes/engine/api/PriceFormatter.h"

#include <unicode/ustring.h>

#include <memory>
#include <vector>

#include "platform/foundation/IcuI18nLibrary.h"

namespace {

// The deleter closes the formatter through the same loaded ICU table that opened it.
struct FormatCloser {
    const platform::IcuI18nApi* icu;
    void operator()(UNumberFormat* format) const { icu->unum_close(format); }
};

}  // namespace

std::string PriceFormatter::format(std::string_view price, std::string_view priceLocale) {
    const std::string fallback(price);
    if (price.empty()) return fallback;
    const platform::IcuI18nApi* icu = platform::loadIcuI18n();
    if (icu == nullptr) return fallback;
    const std::string locale(priceLocale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormat, FormatCloser> formatter(
        icu->unum_open(UNUM_CURRENCY, nullptr, 0, locale.empty() ? nullptr : locale.c_str(), nullptr, &status),
        FormatCloser{icu});
    if (U_FAILURE(status) || !formatter) return fallback;

    std::vector<UChar> text(64);
    int32_t length = icu->unum_formatDecimal(formatter.get(), price.data(), static_cast<int32_t>(price.size()),
                                        text.data(), static_cast<int32_t>(text.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        // The retry buffer is one unit longer than the reported length, leaving room for the
        // terminator.
        text.resize(static_cast<size_t>(length) + 1);
        length = icu->unum_formatDecimal(formatter.get(), price.data(), static_cast<int32_t>(price.size()),
                                    text.data(), static_cast<int32_t>(text.size()), nullptr, &status);
    }
    if (U_FAILURE(status)) return fallback;

    int32_t utf8Length = 0;
    UErrorCode convert = U_ZERO_ERROR;
    // Preflight with a null buffer only yields the UTF-8 length; its overflow status is cleared
    // before the real conversion.
    u_strToUTF8(nullptr, 0, &utf8Length, text.data(), length, &convert);
    std::string utf8(static_cast<size_t>(utf8Length), '\0');
    convert = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), utf8Length, nullptr, text.data(), length, &convert);
    if (U_FAILURE(convert)) return fallback;
    return utf8;
}
