// Seeds for the resource-file fuzz target: one resource file of every kind, built with
// the resource file builder, and the small bundle their sources and parts come from.
#pragma once

#include <filesystem>
#include <utility>
#include <vector>

#include "tools/resbuild/ResFileBuilder.h"

namespace fuzzseeds {

// The files, each with a name for the corpus.
std::vector<std::pair<std::string, resbuild::Bytes>> seedFiles();

// Writes the bundle (folder "data" with the image resources 1 and 2) under root.
void writeBundle(const std::filesystem::path& root);

}  // namespace fuzzseeds
