/*
 * Checks Font and the platform font layer under it. Fonts are cached per size, Latin widths come
 * from the primary face and Chinese widths from a fallback face, and glyph pictures become A8
 * textures. Several tests swap the font files through setFontFiles, settings or
 * setConfiguredFontFiles, then restore the usual lookup at the end. The tests that swap files ask
 * Font for sizes not made before, because a font made earlier keeps the faces it was built with.
 * Console captures check that a file that cannot be loaded is reported while the font still
 * measures Latin text.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "classes/engine/graphics/Font.h"
#include "classes/engine/graphics/Image.h"
#include "classes/engine/graphics/Texture2D.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "platform/gfx/PlatformFont.h"
#include "tests/classes/engine/graphics/GLTestEnvironment.h"
#include "tests/platform/foundation/HostileFiles.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

TEST(Font, FontsAreCachedBySizeWithHeightSizePlusTwo) {
    // Equal sizes return the same object, and the height is the size plus two, so 18 gives 20. The
    // file-name checks expect the LiberationSans and wqy font files to be installed.
    auto a = Font::FontWithSize(18);
    EXPECT_EQ(a, Font::FontWithSize(18));
    EXPECT_NE(a, Font::FontWithSize(20));
    EXPECT_EQ(a->getHeight(), 20);
    EXPECT_EQ(Font::FontWithSize(20)->getHeight(), 22);
    EXPECT_EQ(a->getName(), "Helvetica");
    ASSERT_NE(a->getPlatformFont(), nullptr) << "no font files found";
    EXPECT_NE(platform::PlatformFont::primaryFile().find("LiberationSans"), std::string::npos);
    EXPECT_NE(platform::PlatformFont::fallbackFile().find("wqy"), std::string::npos);
}

TEST(Font, LatinWidthsMatchTheReferenceAdvances) {
    // Advance widths of the reference face at 18 pixels, each truncated per character.
    auto font = Font::FontWithSize(18);
    struct Case {
        const char16_t* text;
        int width;
    } cases[] = {
        {u"Hello", 12 + 10 + 3 + 3 + 10},
        {u"l", 3},   // 3.996: truncated, not rounded
        {u"ll", 6},  // per character: 3 + 3, though the pair measures 7.99
        {u"W", 16},
        {u"A m", 12 + 5 + 14},
        {u"1234567890", 100},
        {u"", 0},
    };
    for (auto c : cases)
        EXPECT_EQ(font->stringWidth(c.text), c.width)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    // charWidth measures the whole text at once and truncates only the total, so "ll" gives 7
    // where stringWidth gives 3 + 3.
    EXPECT_EQ(font->unicharWidth(u'H'), 12);
    EXPECT_EQ(font->charWidth("ll"), 7) << "a whole text is measured at once";
    EXPECT_EQ(Font::FontWithSize(12)->stringWidth(u"Hello"), 8 + 6 + 2 + 2 + 6);
}

TEST(Font, ChineseTextHasWidthFromTheFallbackFont) {
    auto font = Font::FontWithSize(18);
    // The range of 16 to 20 allows for the installed fallback face. Each Chinese character then
    // adds exactly that width.
    const int wide = font->charWidth("宽");
    EXPECT_GE(wide, 16);
    EXPECT_LE(wide, 20);
    EXPECT_EQ(font->unicharWidth(u'宽'), wide);
    EXPECT_EQ(font->stringWidth(u"宽宽哈"), 3 * wide);
    EXPECT_EQ(font->stringWidth(u"a宽"), font->unicharWidth(u'a') + wide);
}

TEST(Font, LoneAndPairedSurrogatesAreSafe) {
    auto font = Font::FontWithSize(18);
    // A lone high surrogate measures 0, and a stray low surrogate inside text adds nothing, so
    // only a and b count.
    EXPECT_EQ(font->unicharWidth(0xD83D), 0);
    EXPECT_EQ(font->stringWidth(u"\xD83D"), 0);
    EXPECT_EQ(font->stringWidth(u"a\xDC00"
                                "b"),
              font->unicharWidth(u'a') + font->unicharWidth(u'b'));
    EXPECT_GE(font->charWidth("\xF0\x9F\x98\x80"), 0);  // an astral character measured whole
    EXPECT_EQ(font->charWidth("\xFF\xFE"), font->charWidth("\xEF\xBF\xBD\xEF\xBF\xBD"))
        << "bad UTF-8 measures as U+FFFD";
}

TEST(Font, WidthCacheEmptiesWhenItPassesTwoHundred) {
    auto font = Font::FontWithSize(31);
    // Size 31 is used only here, so the cache starts empty. The loop makes 200 distinct strings:
    // "w0" through "w9", each followed by 0 to 19 x's.
    for (int i = 0; i < 200; ++i) {
        std::u16string text = u"w";
        text += static_cast<char16_t>(u'0' + i % 10);
        text.append(static_cast<size_t>(i / 10), u'x');
        font->stringWidth(text);
    }
    // At 200 entries the cache is full, and a repeated string adds nothing. The next new string
    // empties it and is then the only entry.
    EXPECT_EQ(font->cachedStringWidths(), 200u);
    font->stringWidth(u"w0");  // held already
    EXPECT_EQ(font->cachedStringWidths(), 200u);
    EXPECT_EQ(font->stringWidth(u"the 201st"), font->stringWidth(u"the 201st"));
    EXPECT_EQ(font->cachedStringWidths(), 1u) << "emptied with the new entry, which is then measured again";
}

TEST(Font, FontFilesCanBeSetInsteadOfLookedUp) {
    auto before = Font::FontWithSize(18);
    const std::string liberation = platform::PlatformFont::primaryFile();
    ASSERT_FALSE(liberation.empty());
    {
        platform::ConsoleCapture capture;
        // With the fallback pointed at a missing file, Chinese gets width 0 while Latin still
        // measures, and getCharImage still returns an image.
        platform::PlatformFont::setFontFiles(liberation, ::testing::TempDir() + "no-such-font.ttf");
        auto font = Font::FontWithSize(41);
        EXPECT_TRUE(capture.contains("cannot load"));
        EXPECT_GT(font->unicharWidth(u'H'), 0);
        EXPECT_EQ(font->unicharWidth(u'宽'), 0) << "no fallback font: no width, and no fault";
        EXPECT_TRUE(font->getCharImage(u"宽"));
    }
    // Empty names restore the normal lookup, so a new size finds the fallback again. The font made
    // earlier at 18 still has both faces.
    platform::PlatformFont::setFontFiles("", "");
    EXPECT_GT(Font::FontWithSize(42)->unicharWidth(u'宽'), 0);
    EXPECT_GT(before->unicharWidth(u'宽'), 0) << "fonts made before keep their faces";
    EXPECT_EQ(before->unicharWidth(u'H'), 12);
}

TEST(Font, FontFilesCanBeNamedInTheSettings) {
    const std::string liberation = platform::PlatformFont::primaryFile();
    ASSERT_FALSE(liberation.empty());
    {
        platform::ScopedSettings settings(nlohmann::json{
            {"fonts", {{"primary", liberation}, {"fallback", ::testing::TempDir() + "missing-cjk.ttf"}}}});
        platform::ConsoleCapture capture;
        platform::PlatformFont::setFontFiles("", "");  // look the files up again
        auto font = Font::FontWithSize(43);
        EXPECT_TRUE(capture.contains("cannot load"));
        EXPECT_EQ(platform::PlatformFont::primaryFile(), liberation);
        EXPECT_EQ(font->unicharWidth(u'宽'), 0);
    }
    // A FIFO named in the settings is refused at once, not waited on.
    testing_support::TempDir dir;
    ASSERT_TRUE(testing_support::makeFifo(dir / "font.ttf"));
    {
        platform::ScopedSettings settings(
            nlohmann::json{{"fonts", {{"primary", liberation}, {"fallback", (dir / "font.ttf").string()}}}});
        platform::ConsoleCapture capture;
        platform::PlatformFont::setFontFiles("", "");
        // Making a font while the fallback names a FIFO runs inside endsUnblocked, and the
        // assertion expects that to return true.
        ASSERT_TRUE(testing_support::endsUnblocked(dir.path(),
                                                [] { Font::FontWithSize(45); }));
        EXPECT_TRUE(capture.contains("cannot load"));
    }
    platform::PlatformFont::setFontFiles("", "");
    EXPECT_GT(Font::FontWithSize(44)->unicharWidth(u'宽'), 0);
}

// The ink a text leaves in a bitmap of 96 x 40 pixels.
int inkOf(const platform::PlatformFont& font, std::u16string_view text) {
    // Adds up every byte that rasterize wrote into the bitmap, so heavier strokes give a larger
    // total.
    std::vector<uint8_t> bitmap(96 * 40, 0);
    font.rasterize(text, 96, 40, 36, bitmap.data(), 96);
    int ink = 0;
    for (uint8_t value : bitmap) ink += value;
    return ink;
}

TEST(Font, TheBoldWeightIsLiberationSansBoldAndEmboldensWhatItLacks) {
    using platform::PlatformFont;
    auto regular = PlatformFont::withSize(30);
    auto bold = PlatformFont::withSize(30, PlatformFont::Weight::bold);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->weight(), PlatformFont::Weight::bold);
    EXPECT_NE(PlatformFont::boldFile().find("LiberationSans-Bold"), std::string::npos);
    EXPECT_GT(bold->measure(u"Hello"), regular->measure(u"Hello")) << "the bold face's own advances";
    // Bold must leave more than a quarter more ink than regular. With integer arithmetic, a
    // regular total of 1000 needs a bold total above 1250.
    EXPECT_GT(inkOf(*bold, u"Hil"), inkOf(*regular, u"Hil") * 5 / 4);
    // Chinese comes from the fallback, which has no bold face: emboldened, same advances.
    EXPECT_EQ(bold->measure(u"宽哈"), regular->measure(u"宽哈"));
    EXPECT_GT(inkOf(*bold, u"宽哈"), inkOf(*regular, u"宽哈") * 5 / 4);

    // Without a bold face the regular one is emboldened.
    {
        platform::ScopedSettings settings(nlohmann::json{{"fonts", {{"bold", ::testing::TempDir() + "no-bold.ttf"}}}});
        platform::ConsoleCapture capture;
        PlatformFont::setFontFiles("", "");
        // With the bold file missing, boldFile reports empty and the bold font keeps the regular
        // advances while still drawing heavier.
        auto stand = PlatformFont::withSize(30, PlatformFont::Weight::bold);
        EXPECT_TRUE(capture.contains("cannot load"));
        EXPECT_EQ(PlatformFont::boldFile(), "");
        EXPECT_EQ(stand->measure(u"Hello"), regular->measure(u"Hello"));
        EXPECT_GT(inkOf(*stand, u"Hil"), inkOf(*regular, u"Hil") * 5 / 4);
    }
    PlatformFont::setFontFiles("", "");
    EXPECT_NE(PlatformFont::boldFile(), "");
}

// The files named when the build was configured are fontconfig's answers; one that no longer
// holds its family, or is gone, is passed over silently for fontconfig's answer. fontconfig is
// loaded only then: the configured files alone do without it.
TEST(Font, ConfiguredFontFilesAreFontconfigsAnswers) {
    const std::string liberation = platform::PlatformFont::primaryFile();
    const std::string wenquanyi = platform::PlatformFont::fallbackFile();
    ASSERT_FALSE(liberation.empty());
    ASSERT_FALSE(wenquanyi.empty());
    // RTLD_NOLOAD only reports whether the library is already in the process, without loading it.
    auto fontconfigLoaded = [] { return dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD) != nullptr; };
    // If fontconfig was loaded before this test, its absence cannot be checked, so that check is
    // skipped below.
    const bool loadedBefore = fontconfigLoaded();
    struct Case {
        const char* what;
        std::string primary, fallback;
        bool asksFontconfig;
    } cases[] = {
        {"the families' files", liberation, wenquanyi, false},
        {"none configured", "", "", true},
        {"another family, a missing file", wenquanyi, ::testing::TempDir() + "gone.ttc", true},
    };
    for (const auto& c : cases) {
        platform::ConsoleCapture capture;
        platform::PlatformFont::setConfiguredFontFiles(c.primary, c.fallback);
        EXPECT_EQ(platform::PlatformFont::primaryFile(), liberation) << c.what;
        EXPECT_EQ(platform::PlatformFont::fallbackFile(), wenquanyi) << c.what;
        // &c - cases is the row index, giving sizes 46, 47 and 48, so each row builds a new font
        // from the newly configured files.
        auto font = Font::FontWithSize(46 + static_cast<int>(&c - cases));  // a size not made before
        EXPECT_GT(font->unicharWidth(u'H'), 0) << c.what;
        EXPECT_GT(font->unicharWidth(u'宽'), 0) << c.what;
        // No console lines means a stale or missing configured file is passed over without a
        // message.
        EXPECT_TRUE(capture.lines().empty()) << c.what;
        if (c.asksFontconfig) {
            EXPECT_TRUE(fontconfigLoaded()) << c.what;
        } else if (!loadedBefore) {
            EXPECT_FALSE(fontconfigLoaded()) << c.what;
        }
    }
    platform::PlatformFont::setConfiguredFontFiles(liberation, wenquanyi);
}

class FontGlyphs : public ::testing::Test {
  protected:
    void SetUp() override { fixtures::resetScreen(); }
};

TEST_F(FontGlyphs, GlyphPicturesAreKeptPerTextAndSizedByWidthAndHeight) {
    auto font = Font::FontWithSize(18);
    auto h = font->getCharImage(u"H");
    ASSERT_TRUE(h);
    EXPECT_EQ(h, font->getCharImage(u"H"));
    EXPECT_EQ(h->getWidth(), 12);
    EXPECT_EQ(h->getHeight(), 20);
    ASSERT_NE(h->getTexture(), nullptr);
    EXPECT_EQ(h->getTexture()->pixelFormat(), kTexture2DPixelFormat_A8);
    // The texture is larger than the 12 by 20 glyph, 16 by 32, matching the next powers of two,
    // while the image keeps the glyph's own size.
    EXPECT_EQ(h->getTexture()->pixelsWide(), 16u);
    EXPECT_EQ(h->getTexture()->pixelsHigh(), 32u);
    const size_t held = font->cachedCharImages();
    font->getCharImage(u"\xD800");
    // A lone surrogate gets its own cache entry, so the count rises by exactly one.
    EXPECT_EQ(font->cachedCharImages(), held + 1);

    // A lone surrogate: a valid glyph of width 0 that draws nothing.
    auto lone = font->getCharImage(u"\xD800");
    ASSERT_NE(lone->getTexture(), nullptr);
    EXPECT_EQ(lone->getWidth(), 0);
    EXPECT_EQ(lone->getTexture()->pixelsWide(), 1u);
}

}  // namespace
