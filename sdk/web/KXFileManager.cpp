/*
 * File-system helpers for the UI package manager. Writes and copies report failure by return
 * value, and copies also name the failing entry in problem. Sizes and removals swallow errors and
 * fall back to 0 or stop early. Paths inside the current project go through the UI path rules, so
 * lookups stay inside it.
 */
#include "sdk/web/KXFileManager.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/ZipExtractor.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/web/KXUiPaths.h"

namespace fs = std::filesystem;

bool KXFileManager::writeData(const platform::Bytes& data, std::string_view fileName, const fs::path& directory) {
    if (fileName.empty() || directory.empty()) return false;
    // The name comes from a server or a file: one plain component only.
    if (fileName == "." || fileName == ".." || fileName.find('/') != std::string_view::npos ||
        fileName.find('\\') != std::string_view::npos || fileName.find('\0') != std::string_view::npos) {
        return false;
    }
    std::error_code error;
    if (fs::exists(directory, error) && !fs::is_directory(directory, error)) return false;
    // create_directories makes every missing parent. An existing path that is not a folder was
    // already refused above.
    if (!fs::is_directory(directory, error) && !fs::create_directories(directory, error)) return false;
    // trunc replaces any existing file of that name.
    std::ofstream out(directory / std::string(fileName), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Returns the stream's state after writing, so a failed open or write gives false.
    return static_cast<bool>(out);
}

bool KXFileManager::unZipFile(const fs::path& archive, const fs::path& destPath, bool overWrite) {
    const platform::ZipResult result = platform::extractZip(archive, destPath, overWrite);
    if (!result.ok()) {
        platform::Console::logf("ui package: archive %s refused: %s%s%s", archive.filename().c_str(),
                                platform::zipErrorName(result.error), result.entry.empty() ? "" : " at ",
                                result.entry.c_str());
    }
    return result.ok();
}

bool KXFileManager::copyUiProject(const fs::path& projectFolder, const fs::path& destination,
                                  std::string& problem) {
    const std::optional<std::vector<sdk::UiTreeEntry>> entries = sdk::listUiProject(projectFolder, problem);
    return entries && copyUiProject(*entries, destination, problem);
}

bool KXFileManager::copyUiProject(const std::vector<sdk::UiTreeEntry>& entries, const fs::path& destination,
                                  std::string& problem) {
    std::error_code error;
    // create_directory reports false without an error when the folder already exists, hence
    // "already there".
    if (!fs::create_directory(destination, error)) {
        problem = destination.string() + ": " + (error ? error.message() : "already there");
        return false;
    }
    // Entries are made in list order, and create_directory makes no parents, so each folder must
    // come before its contents. copy_file also fails on an existing target.
    for (const auto& [relative, source, isFolder] : entries) {
        if (isFolder ? fs::create_directory(destination / relative, error)
                     : fs::copy_file(source, destination / relative, error))
            continue;
        problem = relative.string() + ": " + (error ? error.message() : "already there");
        // A half-made copy would stand in the way of the next one.
        std::error_code ignored;
        fs::remove_all(destination, ignored);
        return false;
    }
    return true;
}

void KXFileManager::removeAllFilesInDir(const fs::path& directory) {
    std::error_code error;
    // An error opening or advancing the iterator ends the loop; failures removing single entries
    // are ignored.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

int64_t KXFileManager::fileSizeAtPath(const fs::path& path) {
    struct stat info {};
    // lstat measures a link itself rather than its target.
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return static_cast<int64_t>(info.st_size);
}

int64_t KXFileManager::folderSizeAtPath(const fs::path& directory) {
    std::error_code error;
    if (!fs::exists(directory, error)) return 0;
    int64_t total = 0;
    // The recursive iterator does not descend into linked folders by default. An error reading any
    // entry's status ends the walk with the sum so far.
    for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (!error && (fs::is_regular_file(status) || fs::is_symlink(status))) total += fileSizeAtPath(it->path());
    }
    return total;
}

bool KXFileManager::fileExistsBaseOnUIProject(std::string_view relativePath) {
    const std::optional<fs::path> file = KXUiPaths::uiProjectFileConfined(relativePath);
    std::error_code error;
    return file && fs::is_regular_file(*file, error);
}
