#include "classes/engine/graphics/TextBoxLayout.h"

#include <algorithm>
#include <string>

#include "classes/engine/core/OrvelAPI.h"

namespace {

// Script coordinates are 32-bit; sums are made in 64 bits and wrap back as the stored
// values would.
int32_t wrap32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

}  // namespace

TextBoxEnd layoutTextBox(std::u16string_view text, const TextBox& box, const TextBoxMetrics& metrics,
                         const TextRunSink& draw) {
    std::u16string rest = OrvelAPI::Replace(text, u"<br/>", u"\n");
    std::u16string_view t = rest;

    const int64_t fh = metrics.fontHeight;
    const int64_t cw = std::max(1, metrics.wideCharWidth);
    const int64_t margin = box.x + box.lineSpace;
    const int64_t right = box.x + box.width;
    const int64_t bottom = box.y + box.height;
    const int64_t advance = fh + box.lineSpace;
    auto width = [&](std::u16string_view s) -> int64_t { return metrics.stringWidth(s); };
    auto emit = [&](std::u16string_view run, int64_t x, int64_t y) {
        if (!run.empty()) draw(run, wrap32(x), wrap32(y));
    };

    int64_t x = box.startX;
    int64_t y = box.startY;
    int64_t lineBottom = 0;

    while (true) {
        // A new line.
        lineBottom = y + fh;
        // Units taken on this line; a line at the margin takes at least one.
        bool tookAny = false;
        while (true) {
            if (t.empty()) return {wrap32(x), wrap32(lineBottom)};

            // The run that fits by the full-width measure, cut after a line break.
            const size_t nl = t.find(u'\n');
            int64_t n = std::max<int64_t>(0, (right - x) / cw);
            if (nl != std::u16string_view::npos && static_cast<int64_t>(nl) + 1 <= n)
                n = static_cast<int64_t>(nl) + 1;
            const size_t pieceLength =
                static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(t.size())));
            const std::u16string_view piece = t.substr(0, pieceLength);
            const bool endsWithBreak = !piece.empty() && piece.back() == u'\n';

            if (lineBottom >= box.y && y <= bottom)
                emit(endsWithBreak ? piece.substr(0, piece.size() - 1) : piece, x, y);

            if (!piece.empty() && piece.front() == u'\n' && t != u"\n") {
                // A break at the start of a run moves the pen to the margin on the same line.
                t.remove_prefix(pieceLength);
                x = margin;
                tookAny = true;
                continue;
            }
            if (endsWithBreak) {
                t.remove_prefix(pieceLength);
                y = lineBottom + box.lineSpace;
                x = margin;
                break;
            }

            x += width(piece);
            if (!piece.empty()) tookAny = true;
            if (static_cast<int64_t>(t.size()) <= n) return {wrap32(x), wrap32(lineBottom)};
            t.remove_prefix(pieceLength);

            // Unit by unit with the real widths, until one does not fit.
            while (true) {
                const std::u16string_view c = t.substr(0, 1);
                const int64_t cWidth = width(c);
                if (x + cWidth >= right && (tookAny || x > margin)) break;
                if (c == u"\n") {
                    y += advance;
                    x = margin;
                } else {
                    if (y + fh >= box.y && y <= bottom) emit(c, x, y);
                    x += cWidth;
                }
                tookAny = true;
                if (t.size() < 2) {
                    t = {};
                    break;
                }
                t.remove_prefix(1);
            }

            // The end of a line.
            if (t.empty()) break;
            x = margin;
            if (t == u"\t\n") break;
            if (t != u"\n") y += advance;
            break;
        }
    }
}
