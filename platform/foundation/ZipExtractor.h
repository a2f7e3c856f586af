// The one way archives from outside are unpacked: a zip file (minizip) into a folder, whole
// or not at all in what it accepts. Every entry is checked before anything is written:
// names must be safe relative paths (no absolute paths, "..", backslashes, drive colons or
// NUL), no path may be both a file and a folder, entries must be plain files or folders (no
// symbolic links or devices), unencrypted, stored or deflated (no other method), and the
// entry count and total declared size stay under the caps. While writing, folders are made
// one component at a time and neither folders nor files are reached through a symbolic link;
// the bytes written are counted against the cap again, and an entry whose bytes are not as
// many as its central-directory size or whose CRC differs fails the unpacking. Any violation
// fails the whole call (what was written stays for the caller to remove: the UI package
// manager resets its tree then). The dry run (verifyZip) makes the same checks.
//
// Caps come from the settings: "archive.maxTotalBytes" (uncompressed bytes, 64 MiB) and
// "archive.maxEntries" (4096).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

struct ZipLimits {
    uint64_t maxTotalBytes = 64ull * 1024 * 1024;
    uint64_t maxEntries = 4096;

    static ZipLimits fromSettings();
};

enum class ZipError {
    None,
    CannotOpen,      // missing, unreadable or not a zip archive
    UnsafeName,      // absolute, "..", "\\", ":", NUL or empty components
    NotPlainEntry,   // a symbolic link, device or other special entry
    Encrypted,       // the entry's encryption flag is set
    TooManyEntries,  // more entries than the cap
    TooLarge,        // declared or written bytes over the cap
    Damaged,         // unreadable entry data, a method other than stored or deflate, a size or CRC mismatch
    FileAndFolder,   // one path named both as a file and as a folder
    WriteFailed,     // a folder or file could not be made, or a symbolic link was in the way
};

const char* zipErrorName(ZipError error);

struct ZipResult {
    ZipError error = ZipError::None;
    std::string entry;  // the entry it failed on, when there was one (never a full path)

    bool ok() const { return error == ZipError::None; }
};

// Checks the archive as extractZip would and reads every entry's data to its end (sizes and
// CRCs checked), writing nothing: whether it would unpack.
ZipResult verifyZip(const std::filesystem::path& archive, const ZipLimits& limits = ZipLimits::fromSettings());

// Unpacks the archive into destination (made with its parents when missing). Existing files
// are replaced only when overwrite is true; otherwise they are kept as they are.
ZipResult extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination, bool overwrite,
                     const ZipLimits& limits = ZipLimits::fromSettings());

}  // namespace platform
