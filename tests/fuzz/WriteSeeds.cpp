// Writes a fuzz target's seed corpus into the folder given: the resource files, or with
// "maps" the map blocks and bodies.
#include <fstream>
#include <iostream>
#include <string>

#include "tests/fuzz/ResFuzzSeeds.h"

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "maps")) {
        std::cerr << "usage: res_fuzz_seeds <corpus folder> [maps]\n";
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    for (const auto& [name, bytes] : argc == 3 ? fuzzseeds::mapSeedFiles() : fuzzseeds::seedFiles()) {
        std::ofstream out(std::filesystem::path(argv[1]) / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
