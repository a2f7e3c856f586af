// GlyphAtlas: one font's glyph pictures gathered on a few large alpha textures (pages), so
// that a string's glyphs are one texture and drawn with one call. The software rasteriser
// copies its whole state for every draw, so one texture per glyph made text the dearest
// drawing of a frame.
//
// Each glyph is the picture Texture2D::initWithString makes of its one character (the box
// rounded up to power-of-two sides), placed with a border of one texel that repeats the
// picture's opposite edges: that is what sampling its own texture with GL_REPEAT reads
// beyond its edges, so the texels sampled, and the pixels drawn, are the same as from a
// texture of its own. Glyphs are placed on first use and kept with the font; a glyph too
// large for a page is not placed. Main thread only (the GL context's thread).
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "classes/engine/graphics/Texture2D.h"

class GlyphAtlas {
  public:
    struct Glyph {
        std::shared_ptr<const Texture2D> page;
        int x = 0;  // the picture's top left in the page, in texture pixels
        int y = 0;
        int width = 0;  // the picture's size, as the glyph's own Image has it
        int height = 0;
    };
    static constexpr uint32_t kPageSide = 512;

    // The glyph of a UTF-16 unit asked for before: placed, none (it did not fit), or null
    // when it was never asked for.
    const std::optional<Glyph>* find(char16_t unit) const;
    // Places the glyph of a unit with the picture size (width, height) and keeps the answer;
    // none when it does not fit on a page.
    std::optional<Glyph> add(char16_t unit, int width, int height, const platform::PlatformFont& font);
    size_t pageCount() const { return pages.size(); }

  private:
    std::optional<Glyph> place(char16_t unit, int width, int height, const platform::PlatformFont& font);

    std::unordered_map<char16_t, std::optional<Glyph>> glyphs;
    std::vector<std::shared_ptr<Texture2D>> pages;
    // The free place on the last page: the current row's left end and top, and its height.
    uint32_t rowX = 0;
    uint32_t rowY = 0;
    uint32_t rowHeight = 0;
};
