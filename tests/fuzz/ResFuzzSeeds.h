// Seeds for the resource-file, map and picture fuzz targets: one resource file of every
// kind and map blocks, built with the resource file builder, the small bundle their sources
// and parts come from, and pictures of every format decoded from bytes.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/resbuild/ResFileBuilder.h"

namespace fuzzseeds {

// The files, each with a name for the corpus.
std::vector<std::pair<std::string, resbuild::Bytes>> seedFiles();

// Seeds of the map fuzz target: streamed blocks and a whole map's body.
std::vector<std::pair<std::string, resbuild::Bytes>> mapSeedFiles();

// Seeds of the picture fuzz target: PNG, JPEG (baseline, progressive, grey, CMYK) and GIF
// (transparent, interlaced, animated) pictures.
std::vector<std::pair<std::string, resbuild::Bytes>> pictureSeedFiles();

// Writes the bundle (folder "data" with the image resources 1 and 2) under root.
void writeBundle(const std::filesystem::path& root);

// Makes a fuzz target's process ready: diagnostics silenced, a virtual clock current, and
// the bundle written under the temporary folder's subfolder and used. Waits for missing
// resources then end after one or two pauses of the sleeper this installs before each run.
void prepareProcess(const std::string& bundleFolder);
void beforeEachInput();

}  // namespace fuzzseeds
