// packparams: writes the SDK's packaged parameter file from "key=value" lines.
//   packparams SETTINGS.json INPUT.txt OUTPUT.ini
// The local key and constants come from the settings' "sdk.cipher"; blank lines and lines
// starting with "#" in the input are left out.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/packparams/PackagedParams.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: packparams SETTINGS.json INPUT.txt OUTPUT.ini\n");
        return 2;
    }
    std::ifstream settingsFile(argv[1]);
    const nlohmann::json settings = nlohmann::json::parse(settingsFile, nullptr, false);
    std::string why;
    const std::optional<packparams::CipherSettings> cipher = packparams::CipherSettings::fromSettings(settings, why);
    if (!cipher) {
        std::fprintf(stderr, "packparams: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    std::ifstream input(argv[2]);
    if (!input) {
        std::fprintf(stderr, "packparams: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(input, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        lines.push_back(line);
    }
    const std::optional<std::string> text = packparams::packagedParamsText(lines, *cipher);
    if (!text) {
        std::fprintf(stderr, "packparams: a line could not be enciphered\n");
        return 1;
    }
    std::ofstream output(argv[3], std::ios::binary | std::ios::trunc);
    output << *text << '\n';
    if (!output) {
        std::fprintf(stderr, "packparams: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
