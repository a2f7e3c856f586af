// Writes a fuzz target's seed corpus into the folder given: the resource files, with
// "maps" the map blocks and bodies, with "pictures" the pictures.
#include <fstream>
#include <iostream>
#include <string>

#include "tests/fuzz/ResFuzzSeeds.h"

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[2] : "";
    if (argc < 2 || argc > 3 || !(kind.empty() || kind == "maps" || kind == "pictures")) {
        std::cerr << "usage: res_fuzz_seeds <corpus folder> [maps | pictures]\n";
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    const auto files = kind == "maps"       ? fuzzseeds::mapSeedFiles()
                       : kind == "pictures" ? fuzzseeds::pictureSeedFiles()
                                            : fuzzseeds::seedFiles();
    for (const auto& [name, bytes] : files) {
        std::ofstream out(std::filesystem::path(argv[1]) / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
