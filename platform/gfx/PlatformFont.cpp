#include "platform/gfx/PlatformFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/LazyLibrary.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Utf16.h"

namespace platform {
namespace {

// Both live for the whole process (fonts cached for the process are destroyed at exit).
std::mutex& freetypeMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

struct FontFile {
    std::string path;
    int index = 0;
};

// The font file's bytes mapped, as a stream FreeType closes (unmapping them) when it is done
// with it: after the face is gone, or at once when no face can be made of it.
void closeMappedStream(FT_Stream stream) {
    ::munmap(stream->base, stream->size);
    delete stream;
}

// A face of the font file, opened (and refused unless it is a regular file) without waiting on
// it; null when it cannot be one.
FT_Face newFace(FT_Library library, const FontFile& file) {
    FileProblem problem;
    const OpenedFile opened = openRegularFile(file.path, problem);
    if (!opened.fd.valid() || opened.size == 0 || opened.size > std::numeric_limits<unsigned long>::max())
        return nullptr;
    void* mapped =
        ::mmap(nullptr, static_cast<size_t>(opened.size), PROT_READ, MAP_PRIVATE, opened.fd.get(), 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* stream = new FT_StreamRec{};
    stream->base = static_cast<unsigned char*>(mapped);
    stream->size = static_cast<unsigned long>(opened.size);
    stream->close = &closeMappedStream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    FT_Face face = nullptr;
    return FT_Open_Face(library, &args, file.index, &face) == 0 ? face : nullptr;
}

// The files fontconfig named for the two families when the build was configured (none when
// it could not be asked then).
#ifndef STAGE_CONFIGURED_PRIMARY_FONT
#define STAGE_CONFIGURED_PRIMARY_FONT ""
#define STAGE_CONFIGURED_PRIMARY_FONT_INDEX 0
#endif
#ifndef STAGE_CONFIGURED_FALLBACK_FONT
#define STAGE_CONFIGURED_FALLBACK_FONT ""
#define STAGE_CONFIGURED_FALLBACK_FONT_INDEX 0
#endif
#ifndef STAGE_CONFIGURED_BOLD_FONT
#define STAGE_CONFIGURED_BOLD_FONT ""
#define STAGE_CONFIGURED_BOLD_FONT_INDEX 0
#endif

// One of the fonts: its family (and whether its bold face), its part in log lines, its setting
// and the file named when the build was configured.
struct FontRole {
    const char* family;
    bool bold;
    const char* role;
    const char* setting;
    FontFile configured;
};

bool holdsRole(FT_Face face, const FontRole& font) {
    return face->family_name != nullptr && std::string_view(face->family_name) == font.family &&
           (!font.bold || (face->style_flags & FT_STYLE_FLAG_BOLD) != 0);
}

// fontconfig, loaded the first time a family's file must be looked up: a start that has the
// files found when the build was configured, or set in the settings, never loads it.
// clang-format off
#define STAGE_FONTCONFIG_FUNCTIONS(X) \
    X(FcInit) X(FcNameParse) X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFontMatch) \
    X(FcPatternGetString) X(FcPatternGetInteger) X(FcPatternDestroy)
// clang-format on
struct FontconfigApi {
    STAGE_FONTCONFIG_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};
bool bindFontconfig(SharedLibrary& library, FontconfigApi& api) {
    return STAGE_FONTCONFIG_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

// The file fontconfig picks for a family (its bold face for a bold role), only when the match
// really is that family.
FontFile findFamily(const FontRole& font) {
    static LazyLibrary<FontconfigApi> library("libfontconfig.so.1", bindFontconfig);
    FontFile found;
    const FontconfigApi* fc =
        library.loadOrReport("font", "; font files are found only through the settings");
    if (fc == nullptr || !fc->FcInit()) return found;
    const std::string name = std::string(font.family) + (font.bold ? ":bold" : "");
    FcPattern* pattern = fc->FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (pattern == nullptr) return found;
    fc->FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    fc->FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc->FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        FcChar8* matchedFamily = nullptr;
        int index = 0;
        if (fc->FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            fc->FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
            std::string_view(reinterpret_cast<const char*>(matchedFamily)) == font.family) {
            fc->FcPatternGetInteger(match, FC_INDEX, 0, &index);
            found.path = reinterpret_cast<const char*>(file);
            found.index = index;
        }
        fc->FcPatternDestroy(match);
    }
    fc->FcPatternDestroy(pattern);
    return found;
}

// The process's FreeType library and its faces, loaded on first use (the bold one on the first
// use of the bold weight).
struct Library {
    FT_Library library = nullptr;
    FT_Face primary = nullptr;
    FT_Face fallback = nullptr;
    FT_Face bold = nullptr;
    FontFile primaryFile;
    FontFile fallbackFile;
    FontFile boldFile;
    std::string overridePrimary;
    std::string overrideFallback;
    FontRole primaryRole{"Liberation Sans", false, "primary (Liberation Sans)", "fonts.primary",
                         {STAGE_CONFIGURED_PRIMARY_FONT, STAGE_CONFIGURED_PRIMARY_FONT_INDEX}};
    FontRole fallbackRole{"WenQuanYi Micro Hei", false, "fallback (WenQuanYi Micro Hei)", "fonts.fallback",
                          {STAGE_CONFIGURED_FALLBACK_FONT, STAGE_CONFIGURED_FALLBACK_FONT_INDEX}};
    FontRole boldRole{"Liberation Sans", true, "bold (Liberation Sans Bold)", "fonts.bold",
                      {STAGE_CONFIGURED_BOLD_FONT, STAGE_CONFIGURED_BOLD_FONT_INDEX}};
    bool loaded = false;
    bool boldLoaded = false;

    FT_Face open(const FontFile& file, const char* role) {
        if (file.path.empty()) {
            Console::logf("font: no %s font file found", role);
            return nullptr;
        }
        FT_Face face = newFace(library, file);
        if (face == nullptr) Console::logf("font: cannot load \"%s\"", file.path.c_str());
        return face;
    }

    // Faces stay open while fonts made from them live; fonts made afterwards load them again.
    void forgetFaces() {
        primary = fallback = bold = nullptr;
        loaded = boldLoaded = false;
    }

    void ensureLoaded() {
        if (loaded) return;
        loaded = true;
        if (library == nullptr && FT_Init_FreeType(&library) != 0) {
            Console::log("font: FreeType could not start");
            library = nullptr;
            return;
        }
        primary = load(overridePrimary, primaryRole, primaryFile);
        fallback = load(overrideFallback, fallbackRole, fallbackFile);
    }

    void ensureBoldLoaded() {
        ensureLoaded();
        if (boldLoaded || library == nullptr) return;
        boldLoaded = true;
        bold = load("", boldRole, boldFile);
        if (bold != nullptr && !holdsRole(bold, boldRole)) {
            Console::logf("font: \"%s\" is not a bold face; bold text is emboldened", boldFile.path.c_str());
            FT_Done_Face(bold);
            bold = nullptr;
        }
    }

    // A file set in code wins, then one named in the settings, then the file named when the
    // build was configured while it still holds the family, then fontconfig's answer: setting
    // fontconfig up reads its whole configuration, some milliseconds of every start.
    FT_Face load(const std::string& override, const FontRole& font, FontFile& file) {
        const std::string path = override.empty() ? Settings::current()->getString(font.setting, "") : override;
        if (!path.empty()) {
            file = {path, 0};
        } else if (FT_Face face = openIfRole(font.configured, font)) {
            file = font.configured;
            return face;
        } else {
            file = findFamily(font);
        }
        return open(file, font.role);
    }

    FT_Face openIfRole(const FontFile& file, const FontRole& font) {
        FT_Face face = file.path.empty() ? nullptr : newFace(library, file);
        if (face == nullptr) return nullptr;
        if (holdsRole(face, font)) return face;
        FT_Done_Face(face);
        return nullptr;
    }
};

Library& lib() {
    static auto* library = new Library;
    return *library;
}

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

struct PlatformFont::Sizes {
    FT_Size primary = nullptr;
    FT_Size fallback = nullptr;
    // Glyphs drawn thicker than their face has them (a bold font without a bold face).
    bool emboldenPrimary = false;
    bool emboldenFallback = false;
};

std::unique_ptr<PlatformFont> PlatformFont::withSize(int pixelSize, Weight weight) {
    std::lock_guard lock(freetypeMutex());
    Library& l = lib();
    const bool bold = weight == Weight::bold;
    if (bold) {
        l.ensureBoldLoaded();
    } else {
        l.ensureLoaded();
    }
    FT_Face primary = bold && l.bold != nullptr ? l.bold : l.primary;
    if (primary == nullptr && l.fallback == nullptr) return nullptr;
    std::unique_ptr<PlatformFont> font(new PlatformFont(std::clamp(pixelSize, 1, 1024), weight));
    auto makeSize = [&](FT_Face face, FT_Size& size) {
        if (face == nullptr || FT_New_Size(face, &size) != 0) return;
        FT_Activate_Size(size);
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font->pixelSize_));
    };
    makeSize(primary, font->sizes_->primary);
    makeSize(l.fallback, font->sizes_->fallback);
    font->sizes_->emboldenPrimary = bold && l.bold == nullptr;
    font->sizes_->emboldenFallback = bold;
    return font;
}

PlatformFont::PlatformFont(int pixelSize, Weight weight)
    : pixelSize_(pixelSize), weight_(weight), sizes_(std::make_unique<Sizes>()) {}

PlatformFont::~PlatformFont() {
    std::lock_guard lock(freetypeMutex());
    // A size belongs to its face; after the faces were replaced it is gone with them.
    Library& l = lib();
    auto live = [&](FT_Size size) { return size && (size->face == l.primary || size->face == l.bold); };
    if (live(sizes_->primary)) FT_Done_Size(sizes_->primary);
    if (sizes_->fallback && l.fallback == sizes_->fallback->face) FT_Done_Size(sizes_->fallback);
}

void PlatformFont::setConfiguredFontFiles(const std::string& primary, const std::string& fallback) {
    std::lock_guard lock(freetypeMutex());
    Library& l = lib();
    l.primaryRole.configured = {primary, 0};
    l.fallbackRole.configured = {fallback, 0};
    l.forgetFaces();
}

void PlatformFont::setFontFiles(const std::string& primary, const std::string& fallback) {
    std::lock_guard lock(freetypeMutex());
    Library& l = lib();
    l.overridePrimary = primary;
    l.overrideFallback = fallback;
    l.forgetFaces();
}

std::string PlatformFont::primaryFile() {
    std::lock_guard lock(freetypeMutex());
    lib().ensureLoaded();
    return lib().primary ? lib().primaryFile.path : std::string();
}

std::string PlatformFont::fallbackFile() {
    std::lock_guard lock(freetypeMutex());
    lib().ensureLoaded();
    return lib().fallback ? lib().fallbackFile.path : std::string();
}

std::string PlatformFont::boldFile() {
    std::lock_guard lock(freetypeMutex());
    lib().ensureBoldLoaded();
    return lib().bold ? lib().boldFile.path : std::string();
}

namespace {

// The face (with its size activated) that has the character, and its glyph index.
FT_Face faceFor(FT_Size primary, FT_Size fallback, char32_t codePoint, FT_UInt& glyph) {
    glyph = 0;
    if (isSurrogate(codePoint)) return nullptr;
    for (FT_Size size : {primary, fallback}) {
        if (size == nullptr) continue;
        glyph = FT_Get_Char_Index(size->face, codePoint);
        if (glyph != 0) {
            FT_Activate_Size(size);
            return size->face;
        }
    }
    return nullptr;
}

double advanceLocked(FT_Size primary, FT_Size fallback, char32_t codePoint) {
    FT_UInt glyph = 0;
    FT_Face face = faceFor(primary, fallback, codePoint, glyph);
    if (face == nullptr) return 0;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_HINTING, &advance) != 0) return 0;
    return static_cast<double>(advance) / 65536.0;
}

}  // namespace

double PlatformFont::advance(char32_t codePoint) const {
    std::lock_guard lock(freetypeMutex());
    return advanceLocked(sizes_->primary, sizes_->fallback, codePoint);
}

double PlatformFont::measure(std::u16string_view text) const {
    std::lock_guard lock(freetypeMutex());
    double width = 0;
    for (size_t i = 0, length = 0; i < text.size(); i += length)
        width += advanceLocked(sizes_->primary, sizes_->fallback, codePointAt(text, i, length));
    return width;
}

double PlatformFont::ascender() const {
    FT_Size size = sizes_->primary ? sizes_->primary : sizes_->fallback;
    return size ? static_cast<double>(size->metrics.ascender) / 64.0 : pixelSize_ * 0.9;
}

double PlatformFont::descender() const {
    FT_Size size = sizes_->primary ? sizes_->primary : sizes_->fallback;
    return size ? -static_cast<double>(size->metrics.descender) / 64.0 : pixelSize_ * 0.2;
}

void PlatformFont::rasterize(std::u16string_view text, int boxWidth, int boxHeight, int lineHeight,
                             uint8_t* bitmap, int pitch) const {
    if (bitmap == nullptr || boxWidth <= 0 || boxHeight <= 0 || lineHeight <= 0) return;
    const double asc = ascender();
    const double desc = descender();
    const int baselineInLine = static_cast<int>(std::lround(asc * lineHeight / (asc + desc)));

    std::lock_guard lock(freetypeMutex());
    FT_Size primary = sizes_->primary;
    FT_Size fallback = sizes_->fallback;

    // Lay the text out first: the pen position of each character, breaking at spaces.
    struct Placed {
        char32_t codePoint;
        double x;
        int line;
    };
    std::vector<Placed> placed;
    double penX = 0;
    int line = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t length = 0;
        char32_t c = codePointAt(text, i, length);
        if (c == u'\n') {
            penX = 0;
            ++line;
            i += length;
            continue;
        }
        if (c == u' ') {
            penX += advanceLocked(primary, fallback, c);
            i += length;
            continue;
        }
        // The word starting here, measured to decide whether it moves to the next line.
        size_t end = i;
        double wordWidth = 0;
        while (end < text.size()) {
            size_t l = 0;
            char32_t w = codePointAt(text, end, l);
            if (w == u' ' || w == u'\n') break;
            wordWidth += advanceLocked(primary, fallback, w);
            end += l;
        }
        if (penX > 0 && penX + wordWidth > boxWidth) {
            penX = 0;
            ++line;
        }
        for (size_t k = i; k < end;) {
            size_t l = 0;
            char32_t w = codePointAt(text, k, l);
            placed.push_back({w, penX, line});
            penX += advanceLocked(primary, fallback, w);
            k += l;
        }
        i = end;
    }

    // Emboldening widens a glyph's strokes by a 24th of the size, as a synthetic bold does.
    const FT_Pos strength = static_cast<FT_Pos>(pixelSize_) * 64 / 24;
    for (const Placed& p : placed) {
        FT_UInt glyph = 0;
        FT_Face face = faceFor(primary, fallback, p.codePoint, glyph);
        if (face == nullptr) continue;
        const bool embolden = (primary != nullptr && face == primary->face) ? sizes_->emboldenPrimary
                                                                            : sizes_->emboldenFallback;
        if (FT_Load_Glyph(face, glyph, (embolden ? 0 : FT_LOAD_RENDER) | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        if (embolden) {
            if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&face->glyph->outline, strength);
            if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        }
        const FT_Bitmap& glyphBitmap = face->glyph->bitmap;
        if (glyphBitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
        const int originX = static_cast<int>(std::lround(p.x)) + face->glyph->bitmap_left;
        const int originY = p.line * lineHeight + baselineInLine - face->glyph->bitmap_top;
        for (unsigned row = 0; row < glyphBitmap.rows; ++row) {
            const int y = originY + static_cast<int>(row);
            if (y < 0 || y >= boxHeight) continue;
            const uint8_t* source = glyphBitmap.buffer + static_cast<ptrdiff_t>(row) * glyphBitmap.pitch;
            uint8_t* target = bitmap + static_cast<ptrdiff_t>(y) * pitch;
            for (unsigned column = 0; column < glyphBitmap.width; ++column) {
                const int x = originX + static_cast<int>(column);
                if (x < 0 || x >= boxWidth) continue;
                target[x] = std::max(target[x], source[column]);
            }
        }
    }
}

}  // namespace platform
