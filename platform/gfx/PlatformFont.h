// The platform's font, on FreeType: Liberation Sans stands in for "Helvetica" (same
// advance widths) and WenQuanYi Micro Hei covers the characters it lacks, so Chinese text
// has widths and glyphs. Widths are unhinted advances in pixels (one point is one
// pixel). The font files are found through fontconfig unless set in code or named in the
// settings ("fonts.primary", "fonts.fallback", "fonts.bold"); the files fontconfig named when
// the build was configured are taken without asking it again while they still hold their
// families.
//
// The bold weight (the platform's bold system font) is Liberation Sans Bold, loaded the first
// time a bold font is asked for. The fallback has no bold face: its glyphs are emboldened,
// keeping their advances, as are the primary's when no bold face can be found.
//
// FreeType is not thread-safe per face: every call here takes one process-wide lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class PlatformFont {
  public:
    enum class Weight { regular, bold };

    // The font at a pixel size (clamped to 1..1024). Null when no font file can be loaded.
    static std::unique_ptr<PlatformFont> withSize(int pixelSize, Weight weight = Weight::regular);
    ~PlatformFont();
    PlatformFont(const PlatformFont&) = delete;
    PlatformFont& operator=(const PlatformFont&) = delete;

    // Font files to use instead of the fontconfig lookup (empty: look up again). Takes
    // effect for fonts made afterwards.
    static void setFontFiles(const std::string& primary, const std::string& fallback);
    // Replaces the files named when the build was configured (index 0; "" for none), for
    // tests of the look-up. Takes effect for fonts made afterwards.
    static void setConfiguredFontFiles(const std::string& primary, const std::string& fallback);
    // The files in use ("" when none was found).
    static std::string primaryFile();
    static std::string fallbackFile();
    // The bold face's file ("" when none was found and the primary is emboldened instead).
    static std::string boldFile();

    int pixelSize() const { return pixelSize_; }
    Weight weight() const { return weight_; }

    // Advance width of one character in pixels, unhinted; 0 for a surrogate or a
    // character neither font has.
    double advance(char32_t codePoint) const;
    // Sum of the advances of the text's characters (surrogate pairs joined).
    double measure(std::u16string_view text) const;

    // Ascender and descender (positive, below the baseline) in pixels.
    double ascender() const;
    double descender() const;

    // Rasterises text into an 8-bit coverage bitmap (row 0 at the top, pitch bytes per
    // row) clipped to boxWidth x boxHeight: left-aligned, lines lineHeight apart, broken
    // at spaces when a word would pass the box's right edge, and at '\n'.
    void rasterize(std::u16string_view text, int boxWidth, int boxHeight, int lineHeight, uint8_t* bitmap,
                   int pitch) const;

  private:
    PlatformFont(int pixelSize, Weight weight);

    int pixelSize_;
    Weight weight_;
    struct Sizes;
    std::unique_ptr<Sizes> sizes_;
};

}  // namespace platform
