// Writes the fuzz target's seed corpus into the folder given.
#include <fstream>
#include <iostream>

#include "tests/fuzz/ResFuzzSeeds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: res_fuzz_seeds <corpus folder>\n";
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    for (const auto& [name, bytes] : fuzzseeds::seedFiles()) {
        std::ofstream out(std::filesystem::path(argv[1]) / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
