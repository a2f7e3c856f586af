// libFuzzer target for what a UI package brings from outside: any bytes are unpacked as a zip
// archive by the safe extractor (into a scratch folder; nothing may appear beside it) and
// read as a UI project description.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/Console.h"
#include "platform/foundation/ZipExtractor.h"
#include "sdk/uipackage/KXUiProjectDescription.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "stage-uipackage-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

void unpack(const uint8_t* data, size_t size) {
    const fs::path archive = scratch() / "in.zip";
    const fs::path out = scratch() / "out";
    std::ofstream(archive, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                        static_cast<std::streamsize>(size));
    (void)platform::extractZip(archive, out / "node", true, {.maxTotalBytes = 1 << 20, .maxEntries = 64});
    // Whatever the archive said, only the archive and the destination are in the scratch folder.
    std::error_code error;
    for (fs::directory_iterator it(scratch(), error), end; !error && it != end; it.increment(error)) {
        if (it->path() != archive && it->path() != out) std::abort();
    }
    for (fs::directory_iterator it(out, error), end; !error && it != end; it.increment(error)) {
        if (it->path() != out / "node") std::abort();
    }
    fs::remove_all(out, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (platform::Console::setLogSink([](std::string_view) {}), true);
    (void)quiet;
    unpack(data, size);
    (void)KXUiProjectDescription::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
