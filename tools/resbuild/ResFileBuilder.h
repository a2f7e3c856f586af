// The resource file builder: writes resource files (".dat": a big-endian head of id and
// kind code, then the body of that kind) from PNG pictures and a few numbers, for the
// bundle's "data" folder and for tests. Pictures of kinds 1 and 13 are taken from real
// PNG files; palettes of kind 13 beyond the picture's own are given as colours.
//
// A readable description (JSON, see fromDescription) drives the command-line tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace resbuild {

using Bytes = std::vector<uint8_t>;

// A description that cannot be built.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// One chunk of a PNG file.
struct Chunk {
    std::string type;
    Bytes data;
    uint32_t crc = 0;
    // The stored body of a palette picture: data followed by the CRC.
    Bytes body() const;
};

// The chunks between the signature and the end chunk; BuildError when it is no PNG.
std::vector<Chunk> splitChunks(const Bytes& png);
// The CRC a chunk of that type and data carries.
uint32_t chunkCrc(const std::string& type, const Bytes& data);

// A palette: RGB triplets and, when any colour is translucent, one alpha per colour.
struct Palette {
    Bytes rgb;
    std::optional<Bytes> alpha;
};

// One part of an animation frame.
struct Part {
    int image = 0;
    int x = 0, y = 0;
    int flip = 0;      // 0-3
    int rect = -1;     // sub-rectangle number, -1 the whole picture
    int palette = -1;  // -1 none
};

struct Series {
    int width = 0, height = 0, baseX = 0, baseY = 0;
    std::vector<std::vector<Part>> frames;
};

// Kind 1. Width and height 0 take the picture's own size.
Bytes imageFile(int id, const Bytes& png, const std::vector<Rect>& rects = {}, int width = 0, int height = 0);
// Kind 13 from a palette PNG: its own palette is palette 0, the extra ones follow.
Bytes paletteImageFile(int id, const Bytes& indexedPng, const std::vector<Palette>& extraPalettes = {},
                       const std::vector<Rect>& rects = {}, int width = 0, int height = 0);
// Kind 5 and kind 6.
Bytes paletteVariantFile(int id, int source, int palette, int rect = -1);
Bytes referenceFile(int id, int source, int rect = -1);
// Kind 3.
Bytes animationFile(int id, int delay, const std::vector<Series>& series);

// One resource from its description (relative picture paths under baseDir):
//   {"id": 42, "kind": 1, "png": "hero.png", "rects": [[0, 0, 16, 16]]}
//   {"id": 43, "kind": 13, "png": "indexed.png", "palettes": [["ff0000", "00ff0080"]]}
//   {"id": 44, "kind": 5, "source": 43, "palette": 1, "rect": -1}
//   {"id": 45, "kind": 6, "source": 42, "rect": 0}
//   {"id": 46, "kind": 3, "delay": 100, "series": [{"width": 32, "height": 32, "baseX": 16,
//       "baseY": 32, "frames": [[{"image": 42, "x": 0, "y": 0, "flip": 0, "rect": -1, "palette": -1}]]}]}
//   {"id": 50, "kind": 4, ...} a map (MapFileBuilder.h)
// Returns the id and the file's bytes.
std::pair<int, Bytes> fromDescription(const nlohmann::json& description,
                                      const std::filesystem::path& baseDir);

// Every resource of a description file (one object or an array of them) written as
// <outDir>/<id>.dat, and every streamed map block ({"block": "name", ...}, see
// MapFileBuilder.h) as <outDir>/<name>; returns the files written.
std::vector<std::filesystem::path> buildAll(const std::filesystem::path& descriptionFile,
                                            const std::filesystem::path& outDir);

}  // namespace resbuild
