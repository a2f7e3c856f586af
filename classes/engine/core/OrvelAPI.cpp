/*
 * Implements the engine's general helpers. UTF-16 string operations return script-sized indices
 * and throw std::out_of_range for bad substring ranges. bundlePath and getLocalPath resolve
 * relative paths against a mutex-guarded bundle root. The rest covers rectangle tests, rounding
 * division, a clock-aware sleep, a cached iPad check, one-button alerts and a single loading
 * overlay. Time reads and sleep go through Clock::current, so under a virtual clock they advance
 * without waiting.
 */
#include "classes/engine/core/OrvelAPI.h"

#include "classes/engine/core/UIProgressHUD.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Utf16.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/AlertView.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

std::mutex& bundleRootMutex() {
    static std::mutex mutex;
    return mutex;
}

// The root starts as "." and is read or written only under bundleRootMutex.
std::filesystem::path& bundleRootSlot() {
    static std::filesystem::path root = ".";
    return root;
}

// Script strings never come near 2^31 units; clamp rather than wrap if one ever did.
int32_t toScriptIndex(size_t index) {
    // npos becomes -1, the script's not-found value.
    if (index == std::u16string_view::npos) return -1;
    return index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index);
}

// The message carries the requested range and the string length, for example {2, 3} against a
// length of 4.
[[noreturn]] void throwRange(std::u16string_view string, int64_t start, int64_t length) {
    throw std::out_of_range("SubString: range {" + std::to_string(start) + ", " + std::to_string(length) +
                            "} out of bounds; string length " + std::to_string(string.size()));
}

}  // namespace

std::vector<std::u16string> OrvelAPI::Split(std::u16string_view string, std::u16string_view withStr) {
    std::vector<std::u16string> parts;
    // An empty separator would match at every position, so the whole string comes back as one
    // part.
    if (withStr.empty()) {
        parts.emplace_back(string);
        return parts;
    }
    // Example: splitting "a,,b" by "," gives "a", "", "b". A trailing separator leaves an empty
    // last part, and an empty string gives one empty part.
    size_t begin = 0;
    for (size_t found = string.find(withStr); found != std::u16string_view::npos;
         found = string.find(withStr, begin)) {
        parts.emplace_back(string.substr(begin, found - begin));
        begin = found + withStr.size();
    }
    parts.emplace_back(string.substr(begin));
    return parts;
}

std::u16string OrvelAPI::Replace(std::u16string_view string, std::u16string_view tempStr,
                                 std::u16string_view newStr) {
    // An empty search text returns the string unchanged, for the same reason as in Split.
    if (tempStr.empty()) return std::u16string(string);
    std::u16string result;
    result.reserve(string.size());
    size_t begin = 0;
    // The search resumes after each match, so matches never overlap and inserted text is never
    // searched again. Example: replacing "aa" in "aaa" with "b" gives "ba".
    for (size_t found = string.find(tempStr); found != std::u16string_view::npos;
         found = string.find(tempStr, begin)) {
        result.append(string.substr(begin, found - begin)).append(newStr);
        begin = found + tempStr.size();
    }
    result.append(string.substr(begin));
    return result;
}

std::u16string OrvelAPI::SubString(std::u16string_view string, int32_t start, int32_t length) {
    // The end is summed in 64 bits, so start + length cannot overflow before the bounds test, and
    // an end equal to the length is allowed. Example: start 2 and length 3 on a 4-unit string give
    // end 5, which throws.
    int64_t end = int64_t{start} + length;
    if (start < 0 || length < 0 || end > static_cast<int64_t>(string.size()))
        throwRange(string, start, length);
    return std::u16string(string.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
}

std::u16string OrvelAPI::SubString(std::u16string_view string, int32_t start) {
    // A start equal to the length is allowed and returns an empty string.
    if (start < 0 || static_cast<size_t>(start) > string.size()) {
        throwRange(string, start, static_cast<int64_t>(string.size()) - start);
    }
    return std::u16string(string.substr(static_cast<size_t>(start)));
}

int32_t OrvelAPI::indexOf(std::u16string_view string, std::u16string_view search) {
    // An empty search returns -1, not the 0 that std::u16string_view::find would give.
    if (search.empty()) return -1;
    return toScriptIndex(string.find(search));
}

int32_t OrvelAPI::indexOf(std::u16string_view string, std::u16string_view search, int32_t fromIdx) {
    if (search.empty()) return -1;
    // A negative start searches from 0, and a start past the end finds nothing.
    size_t from = fromIdx < 0 ? 0 : static_cast<size_t>(fromIdx);
    if (from > string.size()) return -1;
    return toScriptIndex(string.find(search, from));
}

int32_t OrvelAPI::lastIndexOf(std::u16string_view string, std::u16string_view search) {
    if (search.empty()) return -1;
    return toScriptIndex(string.rfind(search));
}

bool OrvelAPI::isStartWith(std::u16string_view string, std::u16string_view prefix) {
    // An empty prefix or suffix never matches.
    return !prefix.empty() && string.starts_with(prefix);
}

bool OrvelAPI::isEndWith(std::u16string_view string, std::u16string_view suffix) {
    return !suffix.empty() && string.ends_with(suffix);
}

int64_t OrvelAPI::getCurTime() {
    // Wall-clock milliseconds from the current clock, which may be a virtual one.
    return platform::Clock::current().wallMillis();
}

void OrvelAPI::setBundleRoot(const std::filesystem::path& root) {
    std::lock_guard lock(bundleRootMutex());
    bundleRootSlot() = root;
}

std::filesystem::path OrvelAPI::bundleRoot() {
    std::lock_guard lock(bundleRootMutex());
    return bundleRootSlot();
}

std::optional<std::filesystem::path> OrvelAPI::bundlePath(std::string_view relativePath) {
    // Any path with an embedded NUL is refused.
    if (relativePath.find('\0') != std::string_view::npos) return std::nullopt;
    std::filesystem::path relative(relativePath);
    // Rooted paths are refused, so the result always starts at the bundle root.
    if (relative.has_root_path()) return std::nullopt;
    std::filesystem::path result = bundleRoot();
    for (const std::filesystem::path& part : relative) {
        // A ".." anywhere is refused, even one that would stay inside the root, such as "a/../b".
        if (part == "..") return std::nullopt;
        // Empty parts, which come from a trailing slash, and "." parts are skipped, so
        // "sfx/./hit.wav" becomes root/sfx/hit.wav. An empty path yields the root itself.
        if (part.empty() || part == ".") continue;
        result /= part;
    }
    return result;
}

std::optional<std::filesystem::path> OrvelAPI::getLocalPath(std::string_view fileName,
                                                            std::string_view inDirectory) {
    std::string relative(inDirectory);
    // Adds one slash between directory and file; an empty directory means the file sits at the
    // bundle root.
    if (!relative.empty() && relative.back() != '/') relative += '/';
    relative.append(fileName);
    std::optional<std::filesystem::path> path = bundlePath(relative);
    std::error_code error;
    // An empty file name, a rejected path, a missing file or an error while checking all give
    // nullopt.
    if (fileName.empty() || !path || !std::filesystem::exists(*path, error)) return std::nullopt;
    return path;
}

// --- rectangles, arithmetic, time ------------------------------------------------------

int32_t OrvelAPI::inField(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                          int32_t h2) {
    // Edges in 64 bits, so rectangles near the int range compare without wrapping.
    const int64_t right1 = int64_t{x1} + w1, bottom1 = int64_t{y1} + h1;
    const int64_t right2 = int64_t{x2} + w2, bottom2 = int64_t{y2} + h2;
    // Only strict containment of the first rectangle inside the second counts as inside.
    if (x2 < x1 && y2 < y1 && right1 < right2 && bottom1 < bottom2) return kRectInside;
    // Comparisons are strict, so shared edges count as overlapping. Example: (0,0,10,10) and
    // (10,0,5,5) give right1 10, which is not less than x2 10.
    if (right2 < x1 || bottom2 < y1 || right1 < x2 || bottom1 < y2) return kRectApart;
    return kRectOverlapping;
}

// Adds one to the truncated quotient whenever there is a remainder. Example: 7 over 2 gives 3 + 1
// = 4, and 8 over 2 gives 4.
int32_t OrvelAPI::divEnter(int32_t a, int32_t divider) {
    // A zero divider gives 1 for any nonzero value and 0 for zero.
    if (divider == 0) return a != 0 ? 1 : 0;
    if (divider == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));  // INT_MIN / -1 wraps
    return a / divider + (a % divider != 0 ? 1 : 0);
}

void OrvelAPI::sleep(int64_t millis) {
    // Zero or negative durations return at once.
    if (millis <= 0) return;
    if (platform::VirtualClock* virtualClock = platform::Clock::current().asVirtual()) {
        // Under a virtual clock, time is advanced and the thread never blocks.
        virtualClock->advance(std::chrono::milliseconds(millis));
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

// --- device ---------------------------------------------------------------------------

namespace {

// 0 not asked yet, 1 yes, 2 no.
std::atomic<int> ipadAnswer{0};

}  // namespace

bool OrvelAPI::isIpad() {
    int answer = ipadAnswer.load();
    // Later calls reuse the stored answer until forgetIpadAnswer resets it.
    if (answer == 0) {
        const platform::DeviceProfile& device = platform::DeviceProfile::current();
        // Both the model name prefix and the profile's pad flag are required.
        answer = device.model.starts_with("iPad") && device.isPad() ? 1 : 2;
        ipadAnswer = answer;
    }
    return answer == 1;
}

void OrvelAPI::forgetIpadAnswer() {
    // The next isIpad call reads the device profile again.
    ipadAnswer = 0;
}

std::optional<std::u16string> OrvelAPI::toString(std::string_view bytes) {
    return platform::utf16FromUtf8(bytes);
}

// --- alert and loading overlay ------------------------------------------------------------

namespace {

std::unique_ptr<UIProgressHUD>& progressSlot() {
    static auto* slot = new std::unique_ptr<UIProgressHUD>();  // lives to the end of the process
    return *slot;
}

}  // namespace

void OrvelAPI::showMessageView(std::string text) {
    // A one-button alert with an empty second string.
    auto alert = std::make_shared<platform::ui::AlertView>(std::move(text), std::string(),
                                                           std::vector<std::string>{"确定"});
    alert->show();
}

void OrvelAPI::showProgress(std::string text, const std::shared_ptr<platform::ui::View>& view) {
    auto& slot = progressSlot();
    // The earlier overlay goes with its backdrop: a second one left on screen would cover
    // the game and take every touch.
    slot.reset();
    // The new overlay is built over the view passed in.
    slot = std::make_unique<UIProgressHUD>(view);
    slot->setText(std::move(text));
    slot->show(true);
}

void OrvelAPI::hideProgress() {
    // Hiding keeps the overlay object, so currentProgress still returns it until the next
    // showProgress replaces it.
    if (auto& slot = progressSlot()) slot->show(false);
}

UIProgressHUD* OrvelAPI::currentProgress() {
    // Null before the first showProgress.
    return progressSlot().get();
}
