/*
 * Walks the text one UTF-16 unit at a time, turning control units into Wrapper actions and keeping
 * surrogate pairs together. Each character goes to Wrapper, which tracks the running pixel
 * position of the current line. Wrapper breaks before any character that would push the position
 * past the limit. finish flushes the last line, so the result always has at least one entry.
 */
#include "classes/engine/api/LineWrapper.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char16_t kBackspace = 8;
constexpr char16_t kTab = 9;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kFormFeed = 12;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kIdeographicSpace = 0x3000;
constexpr std::u16string_view kNextPage = u"下一页";
constexpr std::u16string_view kWidestCommon = u"哈";

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

class Wrapper {
  public:
    Wrapper(int32_t limit, int32_t startX, TextMeasurer& measurer)
        : limit_(limit), running_(startX), measurer_(measurer) {}

    void add(std::u16string_view character) {
        // Positions are summed in 64 bits, so running_ + width cannot overflow for large startX or
        // widths.
        const int64_t width = measurer_.charWidth(character);
        // A line that starts at the left edge always takes its first character, however
        // wide, so a character wider than the limit cannot stall the walk.
        const bool startsLine = line_.empty() && running_ == 0;
        // Example: limit 100, running 90, width 12 gives 102 > 100, so the line ends and the
        // character starts the next one at 12. If startX is already past the limit, the first
        // character ends an empty first line.
        if (!startsLine && running_ + width > limit_) {
            endLine();
            running_ = 0;
        }
        line_.append(character);
        running_ += width;
    }
    void lineFeed() {
        endLine();
        running_ = 0;
    }
    // Pushed straight into lines_ without ending the current line, so the marker comes before the
    // text gathered so far.
    void nextPage() { lines_.emplace_back(kNextPage); }
    std::vector<std::u16string> finish() {
        endLine();
        return std::move(lines_);
    }

  private:
    void endLine() { lines_.push_back(std::exchange(line_, {})); }

    int64_t limit_;
    int64_t running_;
    TextMeasurer& measurer_;
    std::u16string line_;
    std::vector<std::u16string> lines_;
};

}  // namespace

std::vector<std::u16string> wrapLines(std::u16string_view text, int32_t width, int32_t startX,
                                      TextMeasurer& measurer) {
    // Example: with "哈" measuring 24, width 50 gives a limit of 50 and width 10 gives 24, so one
    // full-width character fits on each line.
    const int32_t limit = std::max(width, measurer.charWidth(kWidestCommon));
    Wrapper wrapper(limit, startX, measurer);
    // A one-unit buffer that the tab's two spaces are viewed from; it outlives both add calls.
    const char16_t space[] = {kIdeographicSpace};
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        switch (unit) {
            case kBackspace:
            case kCarriageReturn:
                break;
            case kTab:
                wrapper.add({space, 1});
                wrapper.add({space, 1});
                break;
            case kFormFeed:
                wrapper.nextPage();
                break;
            case kLineFeed:
                wrapper.lineFeed();
                break;
            default:
                // A high surrogate followed by a low one is kept as one two-unit character; a lone
                // surrogate is added as a single unit.
                if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
                    wrapper.add(text.substr(i, 2));
                    ++i;
                } else {
                    wrapper.add(text.substr(i, 1));
                }
                break;
        }
    }
    return wrapper.finish();
}
