// OrvelAPI: engine-wide class operations that the interpreter's string methods, the
// binding table and the API classes lean on: string search and cutting over UTF-16
// units, time in milliseconds, sleeping, paths inside the application bundle, the
// relation of two rectangles, ceiling division, the iPad test, an alert box and the one
// loading overlay (the alert and the overlay on the main thread only).
//
// The string operations keep the engine's long-standing results where they differ from
// Java: an empty search string is never found, an empty prefix or suffix never matches.
// They hold no state and may run on any thread. The bundle root is set once at start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {
class View;
}
class UIProgressHUD;

class OrvelAPI {
  public:
    // inField results.
    static constexpr int32_t kRectInside = 2;
    static constexpr int32_t kRectApart = 1;
    static constexpr int32_t kRectOverlapping = 4;

    // 2 when rectangle 1 lies strictly inside rectangle 2, 1 when they are apart (touching
    // edges count as overlapping), else 4.
    static int32_t inField(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                           int32_t h2);
    // a / b rounded away from zero when there is a remainder: truncating division, plus 1
    // when a % b is not 0. Division by 0 divides as the script machine does (a / 0 is 0,
    // a % 0 is a).
    static int32_t divEnter(int32_t a, int32_t divider);

    // Blocks the calling thread for that many milliseconds (under a virtual clock, moves it
    // on instead); 0 or less returns at once.
    static void sleep(int64_t millis);
    static void waitGame(int64_t millis) { sleep(millis); }

    // True when the device's model begins with "iPad" and it is a pad; asked once.
    static bool isIpad();
    // Forgets the answer, so the next isIpad asks the device profile again (tests).
    static void forgetIpadAnswer();

    // The bytes decoded as UTF-8; nullopt when they are not UTF-8.
    static std::optional<std::u16string> toString(std::string_view bytes);

    // An alert titled with the text, with the single button "确定".
    static void showMessageView(std::string text);
    // A new loading overlay with the text over the view, replacing the one shown before.
    static void showProgress(std::string text, const std::shared_ptr<platform::ui::View>& view);
    // Hides the overlay, if one was shown; it stays the current one until the next show.
    static void hideProgress();
    // The current overlay; null before the first showProgress.
    static UIProgressHUD* currentProgress();

    // The parts of string between occurrences of the separator, empty parts kept
    // (",a,,b" by "," gives "", "a", "", "b"). An empty separator gives the whole string.
    static std::vector<std::u16string> Split(std::u16string_view string, std::u16string_view withStr);

    // Every occurrence of tempStr, left to right and not overlapping, replaced by newStr.
    // An empty tempStr replaces nothing.
    static std::u16string Replace(std::u16string_view string, std::u16string_view tempStr,
                                  std::u16string_view newStr);

    // length units from start. A range outside the string throws std::out_of_range, a
    // script error that the frame guard reports.
    static std::u16string SubString(std::u16string_view string, int32_t start, int32_t length);
    // From start to the end; a start outside the string throws std::out_of_range.
    static std::u16string SubString(std::u16string_view string, int32_t start);

    // Index of the first occurrence; -1 when absent or when search is empty.
    static int32_t indexOf(std::u16string_view string, std::u16string_view search);
    // Index in the whole string of the first occurrence at or after fromIdx. A negative
    // fromIdx counts as 0; a fromIdx past the end finds nothing (-1).
    static int32_t indexOf(std::u16string_view string, std::u16string_view search, int32_t fromIdx);
    // Index of the last occurrence; -1 when absent or when search is empty.
    static int32_t lastIndexOf(std::u16string_view string, std::u16string_view search);

    // Whether string begins (ends) with the affix; an empty affix gives false.
    static bool isStartWith(std::u16string_view string, std::u16string_view prefix);
    static bool isEndWith(std::u16string_view string, std::u16string_view suffix);

    // Milliseconds since 1970 (the seconds value times 1000, truncated).
    static int64_t getCurTime();

    // The application bundle: a folder chosen at start (the current folder until set).
    static void setBundleRoot(const std::filesystem::path& root);
    static std::filesystem::path bundleRoot();

    // The bundle path of a relative UTF-8 path made from outside input ("scriptPages/PageMain.sc").
    // An absolute path, a ".." part or a NUL byte would leave the bundle: nullopt.
    static std::optional<std::filesystem::path> bundlePath(std::string_view relativePath);

    // The bundle's path of the resource fileName (with its extension) in directory
    // (empty: the bundle's top), or nullopt when it is missing or would lie outside the bundle.
    static std::optional<std::filesystem::path> getLocalPath(std::string_view fileName,
                                                             std::string_view inDirectory);
};
