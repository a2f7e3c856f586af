/*
 * Packs glyph pictures left to right in rows on square alpha pages. A new row opens when a block
 * would pass the right edge, and a new page when it would pass the bottom. add keeps each unit's
 * answer, placed or not, and find hands it back by pointer. Only the last page is written to;
 * earlier pages stay as they are.
 */
#include "classes/engine/graphics/GlyphAtlas.h"

#include <algorithm>
#include <string_view>

namespace {

// The picture with a one-texel border that wraps around, as GL_REPEAT reads it.
std::vector<uint8_t> withRepeatedBorder(const Texture2D::Coverage& picture) {
    const uint32_t w = picture.width, h = picture.height;
    std::vector<uint8_t> block(static_cast<size_t>(w + 2) * (h + 2));
    for (uint32_t row = 0; row < h + 2; ++row) {
        // Each row and column is shifted by one and wraps: with w = 3 and h = 2, block row 0
        // copies picture row 1, block row 3 copies row 0, and block column 0 copies column 2.
        const uint32_t from = (row + h - 1) % h;
        for (uint32_t column = 0; column < w + 2; ++column)
            block[static_cast<size_t>(row) * (w + 2) + column] =
                picture.alpha[static_cast<size_t>(from) * w + (column + w - 1) % w];
    }
    return block;
}

}  // namespace

const std::optional<GlyphAtlas::Glyph>* GlyphAtlas::find(char16_t unit) const {
    auto found = glyphs.find(unit);
    return found == glyphs.end() ? nullptr : &found->second;
}

std::optional<GlyphAtlas::Glyph> GlyphAtlas::add(char16_t unit, int width, int height,
                                                 const platform::PlatformFont& font) {
    return glyphs.insert_or_assign(unit, place(unit, width, height, font)).first->second;
}

std::optional<GlyphAtlas::Glyph> GlyphAtlas::place(char16_t unit, int width, int height,
                                                   const platform::PlatformFont& font) {
    // A page is at most 512 texels a side, and less when the GL limit is lower.
    const uint32_t side = std::min<uint32_t>(kPageSide, Texture2D::maxTextureSide());
    if (width < 0 || height < 0) return std::nullopt;
    const uint32_t blockW = textureSideFor(static_cast<uint32_t>(width)) + 2;
    const uint32_t blockH = textureSideFor(static_cast<uint32_t>(height)) + 2;
    // A block larger than a page would never fit, even on a fresh one.
    if (blockW > side || blockH > side) return std::nullopt;
    if (rowX + blockW > side) {  // the next row
        rowY += rowHeight;
        rowX = 0;
        rowHeight = 0;
    }
    if (pages.empty() || rowY + blockH > side) {
        // Left unset: only the glyphs' blocks are ever sampled, each whole with its border.
        std::shared_ptr<Texture2D> page =
            Texture2D::initWithData(nullptr, kTexture2DPixelFormat_A8, side, side,
                                    {static_cast<float>(side), static_cast<float>(side)});
        if (!page || page->name() == 0) return std::nullopt;
        pages.push_back(std::move(page));
        rowX = rowY = rowHeight = 0;
    }
    const Texture2D::Coverage picture = Texture2D::stringCoverage(
        std::u16string_view(&unit, 1), {static_cast<float>(width), static_cast<float>(height)}, font);
    if (picture.alpha.empty()) return std::nullopt;
    const std::vector<uint8_t> block = withRepeatedBorder(picture);
    pages.back()->replacePixels(static_cast<int>(rowX), static_cast<int>(rowY), static_cast<int>(blockW),
                                static_cast<int>(blockH), block.data());
    // The +1 skips the border, so x and y point at the picture itself.
    Glyph placed{pages.back(), static_cast<int>(rowX) + 1, static_cast<int>(rowY) + 1, width, height};
    rowX += blockW;
    rowHeight = std::max(rowHeight, blockH);
    return placed;
}
