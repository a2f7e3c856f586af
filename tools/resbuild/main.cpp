// resbuild: writes resource files from a readable description.
//   resbuild <description.json> <output folder>
// Each resource becomes <output folder>/<id>.dat; see ResFileBuilder.h for the format.
#include <iostream>

#include "tools/resbuild/ResFileBuilder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: resbuild <description.json> <output folder>\n";
        return 2;
    }
    try {
        for (const auto& path : resbuild::buildAll(argv[1], argv[2]))
            std::cout << path.string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "resbuild: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
