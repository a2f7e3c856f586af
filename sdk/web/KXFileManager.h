// KXFileManager: file and folder work for the UI package manager: writing, copying, measuring
// and emptying, and the question whether a page file is in the current UI project.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bytes.h"
#include "sdk/core/UiTreeListing.h"

class KXFileManager {
  public:
    // Creates (or replaces) the file with the data, making missing folders first; false for an
    // empty name, a folder path that is a file, or a name that is not a single plain component.
    static bool writeData(const platform::Bytes& data, std::string_view fileName, const std::filesystem::path& directory);
    // Unpacks the zip archive into the folder through the safe extractor (every entry checked
    // first; CRC errors, unsafe names, links and oversized archives fail the whole call),
    // replacing existing files only when overWrite is true.
    static bool unZipFile(const std::filesystem::path& archive, const std::filesystem::path& destPath, bool overWrite);
    // Copies a project folder of a UI tree into destination (made; it must not exist) as the
    // tree's rule lists it (sdk::listUiProject): regular files and folders, a link inside the
    // tree copied as the file or folder it names. A tree the rule refuses is refused whole before
    // anything is copied; false with the problem, which names the entry. A copy that fails part
    // way is removed.
    static bool copyUiProject(const std::filesystem::path& projectFolder,
                              const std::filesystem::path& destination, std::string& problem);
    // The same with the folder's listing already made.
    static bool copyUiProject(const std::vector<sdk::UiTreeEntry>& entries,
                              const std::filesystem::path& destination, std::string& problem);
    // Deletes everything inside the folder; the folder stays.
    static void removeAllFilesInDir(const std::filesystem::path& directory);
    // The entry's own size (links not followed); 0 when it cannot be read.
    static int64_t fileSizeAtPath(const std::filesystem::path& path);
    // The sizes of the regular files and symbolic links below the folder (folder entries are
    // left out: their sizes depend on the file system); 0 when it is missing.
    static int64_t folderSizeAtPath(const std::filesystem::path& directory);
    // A regular file at the path inside the current UI project (the path kept inside it).
    static bool fileExistsBaseOnUIProject(std::string_view relativePath);
};
