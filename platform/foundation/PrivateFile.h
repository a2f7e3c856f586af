// Owner-only files that are always replaced whole: what the runtime keeps for the player
// (user defaults, unfinished purchases). A write goes to a temporary file beside the real
// one (created 0600, symlinks not followed), reaches the disk, and is renamed over it, so
// a crash mid-write leaves the old file intact. A file that cannot be read back is moved
// aside rather than deleted.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The temporary file a write goes through ("<file>.tmp").
std::filesystem::path temporaryFileOf(const std::filesystem::path& file);

// Reads a regular file of at most maxBytes; false with a reason otherwise.
bool readWholeFile(const std::filesystem::path& file, off_t maxBytes, std::string& bytes, std::string& error);

// Replaces the file with the bytes atomically; missing folders are made owner-only (0700).
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);

// Renames a damaged file to "<file>.damaged" (or ".damaged-2", ...), to the first name not taken.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file);

// The text of an errno value.
std::string errnoText(int error);

}  // namespace platform
