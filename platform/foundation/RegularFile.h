// Files the runtime takes from a bundle, its home or the settings. Each is opened without
// blocking (a FIFO or a device in a file's place never holds the run up), refused unless it
// is a regular file, and, when read whole, refused when larger than the cap of its kind, so
// that a damaged or hostile file costs one clear line instead of a hang or all the memory.
// Every reason is worded to follow the file's path ("<path>: <reason>").
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/UniqueFd.h"

namespace platform {

// What a file read whole holds, which sets the most it may hold.
enum class FileKind {
    scriptPage,   // a compiled script page (16 MiB)
    description,  // settings, descriptions, property lists and configuration files (4 MiB)
    stored,       // what the runtime keeps for the player in its home (64 MiB; never read through a link)
    bundleData,   // resource files, pictures and other data of a bundle (64 MiB)
};

off_t maxBytesOf(FileKind kind);

// Why a file could not be opened or read; empty reason when it was.
struct FileProblem {
    std::string reason;    // e.g. "not a regular file", "larger than 16777216 bytes"
    bool missing = false;  // the file (or a folder on its way) is not there

    explicit operator bool() const { return !reason.empty(); }
    // "<path>: <reason>", the line that names the file.
    std::string about(const std::filesystem::path& file) const { return file.string() + ": " + reason; }
};

// A regular file opened for reading, with its size when opened.
struct OpenedFile {
    UniqueFd fd;
    uint64_t size = 0;
};

enum class Links { follow, refuse };

// Opens a regular file for reading without blocking on it; an invalid descriptor and the
// problem otherwise. No size cap: for files read a piece at a time. With Links::refuse a
// symbolic link in the file's place is not followed.
OpenedFile openRegularFile(const std::filesystem::path& file, FileProblem& problem,
                           Links links = Links::follow);

// Reads a regular file of at most its kind's cap whole into bytes; false with the problem
// otherwise (bytes then empty).
bool readWholeFile(const std::filesystem::path& file, FileKind kind, std::string& bytes,
                   FileProblem& problem);
bool readWholeFile(const std::filesystem::path& file, FileKind kind, Bytes& bytes, FileProblem& problem);

}  // namespace platform
