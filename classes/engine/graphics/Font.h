// Font: one point size of the platform font "Helvetica" (platform/gfx/PlatformFont.h), whose height is
// the point size + 2, with its glyphs on a glyph atlas for drawing text, a picture per
// character for getCharImage (both kept for the process) and a cache of string widths
// (emptied entirely once it holds more than 200). Fonts are cached by size for the life of
// the process. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "classes/engine/graphics/GlyphAtlas.h"

namespace platform {
class PlatformFont;
}
class Image;

class Font {
  public:
    // The cached font of size n, or a new one.
    static std::shared_ptr<Font> FontWithSize(int size);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int getHeight() const { return height; }
    int getSize() const { return size_; }
    const std::string& getName() const { return name; }
    // Null when no font file could be loaded (widths are then 0 and glyphs empty).
    const platform::PlatformFont* getPlatformFont() const { return font.get(); }

    // The glyph picture of text (normally one character), made once and kept.
    std::shared_ptr<Image> getCharImage(std::u16string_view text);
    // The glyph picture of one UTF-16 unit on the font's glyph atlas: the picture
    // getCharImage makes of it, placed once; none when there is no font file or it does not
    // fit on an atlas page (getCharImage then draws it).
    std::optional<GlyphAtlas::Glyph> getCharGlyph(char16_t unit);
    // Width in pixels: the sum of each UTF-16 unit's width truncated to whole pixels.
    int stringWidth(std::u16string_view text);
    // The measured width of a UTF-8 text, truncated to whole pixels.
    int charWidth(std::string_view utf8);
    // The measured width of one UTF-16 unit, truncated (0 for a lone surrogate).
    int unicharWidth(char16_t unit);

    static constexpr size_t kMaxStringWidths = 200;
    size_t cachedStringWidths() const { return stringWidths.size(); }
    size_t cachedCharImages() const { return fontImages.size(); }
    size_t glyphAtlasPages() const { return atlas.pageCount(); }

  private:
    explicit Font(int size);

    int height;
    int size_;
    std::string name = "Helvetica";
    std::unique_ptr<platform::PlatformFont> font;
    std::unordered_map<std::u16string, std::shared_ptr<Image>> fontImages;
    std::unordered_map<std::u16string, int> stringWidths;
    GlyphAtlas atlas;
};
