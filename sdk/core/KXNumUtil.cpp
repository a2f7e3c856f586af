/*
 * Reads the wall clock in milliseconds and derives second counts by flooring division, formats the
 * current time through the ICU date library loaded at run time, and checks decimal text with a
 * hand-written scan.
 */
#include "sdk/core/KXNumUtil.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/IcuI18nLibrary.h"

int64_t KXNumUtil::getTimeStamp() {
    const int64_t millis = platform::Clock::current().wallMillis();
    // Floors toward negative infinity, so -1500 ms gives -2 s rather than -1; the result then adds
    // back the remainder, so it always equals millis.
    const int64_t seconds = millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
    return seconds * 1000 + (millis - seconds * 1000);
}

int64_t KXNumUtil::getTimeStampShort() {
    const int64_t millis = platform::Clock::current().wallMillis();
    return millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
}

int32_t KXNumUtil::currentUnixTime() {
    return static_cast<int32_t>(getTimeStampShort());
}

std::string KXNumUtil::getDateStringWithFormat(std::string_view format) {
    const platform::IcuI18nApi* icu = platform::loadIcuI18n();
    // Without the ICU library, or on any conversion or format failure below, the result is empty.
    if (icu == nullptr) return {};
    UErrorCode status = U_ZERO_ERROR;
    // A UTF-8 pattern never needs more UTF-16 units than it has bytes, so size plus one leaves
    // room for the terminator.
    std::vector<UChar> pattern(format.size() + 1);
    int32_t patternLength = 0;
    u_strFromUTF8(pattern.data(), static_cast<int32_t>(pattern.size()), &patternLength, format.data(),
                  static_cast<int32_t>(format.size()), &status);
    if (U_FAILURE(status)) return {};
    UDateFormat* formatter =
        icu->udat_open(UDAT_PATTERN, UDAT_PATTERN, uloc_getDefault(), nullptr, 0, pattern.data(), patternLength, &status);
    if (U_FAILURE(status)) return {};
    const UDate now = static_cast<UDate>(platform::Clock::current().wallMillis());
    std::vector<UChar> text(64);
    int32_t length = icu->udat_format(formatter, now, text.data(), static_cast<int32_t>(text.size()), nullptr, &status);
    // The first call uses 64 units; on overflow ICU reports the needed length, so the buffer is
    // grown to that plus one and formatting runs again.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        text.resize(static_cast<size_t>(length) + 1);
        length = icu->udat_format(formatter, now, text.data(), static_cast<int32_t>(text.size()), nullptr, &status);
    }
    icu->udat_close(formatter);
    if (U_FAILURE(status)) return {};
    // Each UTF-16 unit yields at most three UTF-8 bytes, so length × 3 plus one always fits.
    std::string utf8(static_cast<size_t>(length) * 3 + 1, '\0');
    int32_t utf8Length = 0;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &utf8Length, text.data(), length, &status);
    if (U_FAILURE(status)) return {};
    utf8.resize(static_cast<size_t>(utf8Length));
    return utf8;
}

bool KXNumUtil::isDouble(std::string_view text) {
    // [0-9]*\.?[0-9]+ over the whole string: digits, then an optional point that must be
    // followed by at least one digit; without a point at least one digit.
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == text.size()) return i > 0;
    if (text[i] != '.') return false;
    const size_t fraction = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    // Examples: "12" and ".5" pass; "5.", "1.2.3" and "" fail.
    return i == text.size() && i > fraction;
}
