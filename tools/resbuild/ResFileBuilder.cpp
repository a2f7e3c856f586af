/*
 * Builds resource files as big-endian byte strings that start with a 16-bit id and a kind byte:
 * images, palette images, palette variants, references and animations, with maps handed to
 * mapFromDescription. The picture kinds split an input PNG with splitChunks and store its chunks
 * again in their own layout, keeping the input's CRCs. fromDescription picks the writer for one
 * JSON description by its "kind", and buildAll reads a description file holding one object or an
 * array and writes each result into the output folder.
 */
#include "tools/resbuild/ResFileBuilder.h"

#include "tools/resbuild/MapFileBuilder.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace resbuild {
namespace {

// The eight bytes splitChunks requires at the start of a picture file.
constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Writes the low 16 bits of v with no range check, so 70000 would come out as 4464 (70000 -
// 65536).
void putShort(Bytes& out, int v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void putInt(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}
uint32_t getInt(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Three-byte prefix of every resource built here: the id as a short, then the kind byte.
Bytes head(int id, int kind) {
    Bytes out;
    putShort(out, id);
    out.push_back(static_cast<uint8_t>(kind));
    return out;
}

// A count byte, then eight bytes per rectangle: x, y, w and h as shorts.
void putRects(Bytes& out, const std::vector<Rect>& rects) {
    if (rects.size() > 127) throw BuildError("at most 127 sub-rectangles");
    out.push_back(static_cast<uint8_t>(rects.size()));
    for (const Rect& r : rects) {
        putShort(out, r.x);
        putShort(out, r.y);
        putShort(out, r.w);
        putShort(out, r.h);
    }
}

const Chunk& findChunk(const std::vector<Chunk>& chunks, const std::string& type) {
    for (const Chunk& c : chunks)
        if (c.type == type) return c;
    throw BuildError("the picture has no " + type + " chunk");
}

// A width or height of 0 means "take it from the picture": the first eight bytes of IHDR hold both
// as big-endian ints, and a nonzero value from the caller is kept.
void pictureSize(const std::vector<Chunk>& chunks, int& width, int& height) {
    const Chunk& ihdr = findChunk(chunks, "IHDR");
    if (ihdr.data.size() < 8) throw BuildError("IHDR too short");
    if (width == 0) width = static_cast<int>(getInt(ihdr.data.data()));
    if (height == 0) height = static_cast<int>(getInt(ihdr.data.data() + 4));
}

// A stored body is preceded by its byte count as a 32-bit int.
void putBody(Bytes& out, const Bytes& body) {
    putInt(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// The CRC is computed over the new type and data, unlike chunks taken from the input, which keep
// the CRC they came with.
Chunk makeChunk(const std::string& type, Bytes data) {
    Chunk c{type, std::move(data), 0};
    c.crc = chunkCrc(c.type, c.data);
    return c;
}

// A palette's two stored bodies: PLTE, and tRNS or its CRC alone for "no transparency".
void putPalette(std::vector<Bytes>& bodies, const Palette& palette) {
    bodies.push_back(makeChunk("PLTE", palette.rgb).body());
    if (palette.alpha) {
        bodies.push_back(makeChunk("tRNS", *palette.alpha).body());
    } else {
        // Without alpha the second body is just the four-byte CRC of an empty tRNS, so every
        // palette still adds exactly two bodies.
        Bytes crcOnly;
        putInt(crcOnly, chunkCrc("tRNS", {}));
        bodies.push_back(crcOnly);
    }
}

// Parses the two hex digits that start at at.
int hexValue(const std::string& text, size_t at) {
    return std::stoi(text.substr(at, 2), nullptr, 16);
}

Palette paletteFromColors(const nlohmann::json& colors) {
    Palette palette;
    Bytes alpha;
    bool translucent = false;
    for (const auto& item : colors) {
        const std::string c = item.get<std::string>();
        // E.g. "FF000080" gives the colour bytes FF 00 00 and alpha 0x80.
        if (c.size() != 6 && c.size() != 8)
            throw BuildError("colour \"" + c + "\" is not RRGGBB or RRGGBBAA");
        for (size_t i = 0; i < 6; i += 2)
            palette.rgb.push_back(static_cast<uint8_t>(hexValue(c, i)));
        const int a = c.size() == 8 ? hexValue(c, 6) : 255;
        translucent = translucent || a != 255;
        alpha.push_back(static_cast<uint8_t>(a));
    }
    // Alpha is kept only if some colour is not fully opaque; a list of RRGGBB or all-opaque
    // colours gets the CRC-only tRNS body.
    if (translucent) palette.alpha = alpha;
    return palette;
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BuildError("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Rect> rectsOf(const nlohmann::json& d) {
    std::vector<Rect> rects;
    for (const auto& r : d.value("rects", nlohmann::json::array())) {
        // Each rectangle must be a four-element array of x, y, w and h.
        if (!r.is_array() || r.size() != 4) throw BuildError("a rectangle is [x, y, w, h]");
        rects.push_back({r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()});
    }
    return rects;
}

}  // namespace

// The data followed by the CRC, without the length and type that precede it in the PNG file.
Bytes Chunk::body() const {
    Bytes out = data;
    putInt(out, crc);
    return out;
}

// CRC-32 over the type name, then the data; empty data leaves the CRC of the type alone, which
// putPalette relies on.
uint32_t chunkCrc(const std::string& type, const Bytes& data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    return static_cast<uint32_t>(crc);
}

std::vector<Chunk> splitChunks(const Bytes& png) {
    if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) throw BuildError("not a PNG file");
    std::vector<Chunk> chunks;
    size_t at = 8;
    // Each chunk needs 12 bytes for length, type and CRC; checking length against what is left
    // after them keeps at + 12 + length from overflowing.
    while (at + 12 <= png.size()) {
        const uint32_t length = getInt(&png[at]);
        if (length > png.size() - at - 12) throw BuildError("PNG chunk runs past the file");
        Chunk c;
        c.type.assign(reinterpret_cast<const char*>(&png[at + 4]), 4);
        c.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        // The CRC is copied as found, not checked.
        c.crc = getInt(&png[at + 8 + length]);
        at += 12 + length;
        // IEND ends the scan and is not kept; anything after it is ignored, and running out of
        // bytes before it throws below.
        if (c.type == "IEND") return chunks;
        chunks.push_back(std::move(c));
    }
    throw BuildError("PNG file without end chunk");
}

Bytes imageFile(int id, const Bytes& png, const std::vector<Rect>& rects, int width, int height) {
    const std::vector<Chunk> chunks = splitChunks(png);
    pictureSize(chunks, width, height);
    Bytes stored;
    // Every chunk but IEND is stored again as length, type, data and CRC, in input order.
    for (const Chunk& c : chunks) {
        putInt(stored, static_cast<uint32_t>(c.data.size()));
        stored.insert(stored.end(), c.type.begin(), c.type.end());
        stored.insert(stored.end(), c.data.begin(), c.data.end());
        putInt(stored, c.crc);
    }
    Bytes out = head(id, 1);
    putShort(out, width);
    putShort(out, height);
    putRects(out, rects);
    out.push_back(0);  // not used
    putBody(out, stored);
    return out;
}

Bytes paletteImageFile(int id, const Bytes& indexedPng, const std::vector<Palette>& extraPalettes,
                       const std::vector<Rect>& rects, int width, int height) {
    const std::vector<Chunk> chunks = splitChunks(indexedPng);
    pictureSize(chunks, width, height);
    std::vector<Bytes> bodies;
    // The first body is a tEXt chunk holding "Software", given a freshly computed CRC.
    const std::string note = "Software";
    bodies.push_back(makeChunk("tEXt", Bytes(note.begin(), note.end())).body());
    bodies.push_back(findChunk(chunks, "IHDR").body());
    // IHDR and then every IDAT follow in order; PLTE and tRNS go to the palettes, and any other
    // chunk is not stored.
    for (const Chunk& c : chunks)
        if (c.type == "IDAT") bodies.push_back(c.body());

    std::vector<Bytes> paletteBodies;
    // The picture's own palette comes first, taking the last tRNS found; a picture without PLTE
    // throws.
    Palette own{findChunk(chunks, "PLTE").data, std::nullopt};
    for (const Chunk& c : chunks)
        if (c.type == "tRNS") own.alpha = c.data;
    putPalette(paletteBodies, own);
    for (const Palette& p : extraPalettes)
        putPalette(paletteBodies, p);
    // Each palette gives two bodies, so 62 extra palettes are the most: 1 + 62 palettes give 126
    // bodies, while 63 would give 128.
    if (bodies.size() > 127 || paletteBodies.size() > 127) throw BuildError("too many chunks or palettes");

    Bytes out = head(id, 13);
    putShort(out, width);
    putShort(out, height);
    putRects(out, rects);
    out.push_back(0);  // not used
    // Each list is a count byte followed by length-prefixed bodies.
    out.push_back(static_cast<uint8_t>(bodies.size()));
    for (const Bytes& b : bodies)
        putBody(out, b);
    out.push_back(static_cast<uint8_t>(paletteBodies.size()));
    for (const Bytes& b : paletteBodies)
        putBody(out, b);
    return out;
}

Bytes paletteVariantFile(int id, int source, int palette, int rect) {
    Bytes out = head(id, 5);
    putShort(out, source);
    // Palette and rect are single bytes, so the default rect of -1 is written as 0xFF.
    out.push_back(static_cast<uint8_t>(palette));
    out.push_back(static_cast<uint8_t>(rect));
    return out;
}

Bytes referenceFile(int id, int source, int rect) {
    Bytes out = head(id, 6);
    putShort(out, source);
    out.push_back(static_cast<uint8_t>(rect));
    return out;
}

Bytes animationFile(int id, int delay, const std::vector<Series>& series) {
    if (series.size() > 127) throw BuildError("at most 127 series");
    // Delay, a series count, then per series its frame count, size and base point, each frame
    // holding a zero short, a part count and eight bytes per part.
    Bytes out = head(id, 3);
    putShort(out, delay);
    out.push_back(static_cast<uint8_t>(series.size()));
    for (const Series& s : series) {
        if (s.frames.size() > 127) throw BuildError("at most 127 frames a series");
        out.push_back(static_cast<uint8_t>(s.frames.size()));
        putShort(out, s.width);
        putShort(out, s.height);
        putShort(out, s.baseX);
        putShort(out, s.baseY);
        for (const auto& frame : s.frames) {
            if (frame.size() > 255) throw BuildError("at most 255 parts a frame");
            putShort(out, 0);  // not used
            out.push_back(static_cast<uint8_t>(frame.size()));
            for (const Part& p : frame) {
                // Flip takes bits 13-14 and y the low 13 bits, e.g. flip 2 with y 100 gives
                // 0x4064.
                if (p.y < 0 || p.y > 0x1FFF || p.flip < 0 || p.flip > 3)
                    throw BuildError("part y or flip out of range");
                putShort(out, p.image);
                putShort(out, p.x);
                putShort(out, (p.flip << 13) | p.y);
                // Rect goes in the high byte and palette in the low one, with a negative palette
                // written as 63, so rect -1 with palette -1 gives 0xFF3F.
                putShort(out, ((p.rect & 0xFF) << 8) | (p.palette < 0 ? 63 : (p.palette & 0xFF)));
            }
        }
    }
    return out;
}

std::pair<int, Bytes> fromDescription(const nlohmann::json& d, const std::filesystem::path& baseDir) {
    try {
        const int id = d.at("id").get<int>();
        // The id is checked once here for every kind, since putShort does not range-check it.
        if (id < 0 || id > 32767) throw BuildError("id must lie in 0..32767");
        const int kind = d.at("kind").get<int>();
        // A missing width or height stays 0 and is then read from the PNG.
        const int width = d.value("width", 0), height = d.value("height", 0);
        switch (kind) {
            case 1:
                // Picture paths in a description are relative to baseDir, the folder of the
                // description file.
                return {id, imageFile(id, readFile(baseDir / d.at("png").get<std::string>()), rectsOf(d),
                                      width, height)};
            case 13: {
                std::vector<Palette> palettes;
                for (const auto& colors : d.value("palettes", nlohmann::json::array()))
                    palettes.push_back(paletteFromColors(colors));
                return {id, paletteImageFile(id, readFile(baseDir / d.at("png").get<std::string>()), palettes,
                                             rectsOf(d), width, height)};
            }
            case 5:
                return {id, paletteVariantFile(id, d.at("source").get<int>(), d.value("palette", 0),
                                               d.value("rect", -1))};
            case 6:
                return {id, referenceFile(id, d.at("source").get<int>(), d.value("rect", -1))};
            case 3: {
                std::vector<Series> series;
                for (const auto& s : d.at("series")) {
                    Series out{s.value("width", 0),
                               s.value("height", 0),
                               s.value("baseX", 0),
                               s.value("baseY", 0),
                               {}};
                    for (const auto& frame : s.at("frames")) {
                        std::vector<Part> parts;
                        for (const auto& p : frame)
                            parts.push_back({p.at("image").get<int>(), p.value("x", 0), p.value("y", 0),
                                             p.value("flip", 0), p.value("rect", -1),
                                             p.value("palette", -1)});
                        out.frames.push_back(std::move(parts));
                    }
                    series.push_back(std::move(out));
                }
                // The delay defaults to 100.
                return {id, animationFile(id, d.value("delay", 100), series)};
            }
            case 4:
                return mapFromDescription(d);
            default:
                throw BuildError("unknown kind " + std::to_string(kind));
        }
    } catch (const nlohmann::json::exception& e) {
        throw BuildError(std::string("bad description: ") + e.what());
    }
}

std::vector<std::filesystem::path> buildAll(const std::filesystem::path& descriptionFile,
                                            const std::filesystem::path& outDir) {
    std::ifstream in(descriptionFile);
    if (!in) throw BuildError("cannot read " + descriptionFile.string());
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw BuildError(std::string("bad description: ") + e.what());
    }
    // A file holding a single object is treated as a one-item array.
    if (!description.is_array()) description = nlohmann::json::array({description});
    std::filesystem::create_directories(outDir);
    std::vector<std::filesystem::path> written;
    for (const auto& item : description) {
        std::filesystem::path path;
        Bytes bytes;
        // A "block" key picks a streamed block; any other item is a resource named after its id.
        if (item.contains("block")) {
            // A streamed block goes to the file it names, a plain name in the output folder.
            const std::filesystem::path name = item.at("block").get<std::string>();
            // A name with a folder part, or "." or "..", is refused, so path is always a direct
            // child of outDir.
            if (name.empty() || name != name.filename() || name == "." || name == "..")
                throw BuildError("a block's file name must be a plain file name");
            path = outDir / name;
            bytes = blockFromDescription(item);
        } else {
            auto [id, resource] = fromDescription(item, descriptionFile.parent_path());
            // Two items with the same id write the same path, and the later one replaces the
            // earlier.
            path = outDir / (std::to_string(id) + ".dat");
            bytes = std::move(resource);
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed write stops the run, and files written before it stay in place.
        if (!out) throw BuildError("cannot write " + path.string());
        written.push_back(path);
    }
    // Paths are returned in the order the items were written.
    return written;
}

}  // namespace resbuild
