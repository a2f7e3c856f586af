// Owner-only files that are always replaced whole: what the runtime keeps for the player
// (user defaults, unfinished purchases). A write goes to a temporary file of its own beside
// the real one (a unique name, created 0600, so that writes of several processes on one home
// never meet), reaches the disk, and is renamed over it, so a crash mid-write leaves the old
// file intact. A file that cannot be read back is moved aside rather than deleted. Files are
// read through readWholeFile (RegularFile.h) as FileKind::stored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Removes the temporary files ("<file>.tmp-*", and "<file>.tmp" of older builds) of writes
// that never reached their rename, once they are a minute old: a write in flight in another
// process is younger. Gives how many were removed.
int removeStaleTemporaryFiles(const std::filesystem::path& file);

// Replaces the file with the bytes atomically; missing folders are made owner-only (0700).
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);

// Makes a database file owner-only before its first connection: missing folders 0700, a
// missing file created empty and 0600. A file that is there is never opened here (closing
// any descriptor of a file drops every POSIX lock the process holds on it, which SQLite's
// connections rely on); one with another mode is made 0600 by its path, and a symbolic link
// is refused. False with the reason when the file cannot be used.
bool prepareOwnerOnlyFile(const std::filesystem::path& file, std::string& error);

// Renames a damaged file to "<file>.damaged" (or ".damaged-2", ...), to the first name not taken.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file);

}  // namespace platform
