/*
 * Walks a folder with a recursive iterator and reads each entry's own status, so links are seen as
 * links and never followed. Folders and regular files are kept with their paths relative to the
 * folder. The first entry of any other kind, or any filesystem error, ends the walk with nullopt
 * and a problem text.
 */
#include "sdk/core/PlainTree.h"

namespace fs = std::filesystem;

namespace sdk {

std::optional<std::vector<PlainTreeEntry>> listPlainTree(const fs::path& folder, std::string& problem) {
    std::error_code error;
    // symlink_status does not follow links, so a folder given as a link is refused, not listed.
    if (fs::symlink_status(folder, error).type() != fs::file_type::directory) {
        problem = folder.string() + " is not a folder";
        return std::nullopt;
    }
    std::vector<PlainTreeEntry> entries;
    // Every step takes the error code, so a failure stops the loop instead of throwing and is
    // reported after it.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::file_type type = it->symlink_status(error).type();
        if (error) break;
        // lexically_relative works on names only; e.g. folder /t and entry /t/pay/pipe give
        // pay/pipe.
        const fs::path relative = it->path().lexically_relative(folder);
        if (type != fs::file_type::directory && type != fs::file_type::regular) {
            problem = relative.string() +
                      (type == fs::file_type::symlink ? " is a symbolic link" : " is not a plain file");
            return std::nullopt;
        }
        entries.push_back({relative, type == fs::file_type::directory});
    }
    if (error) {
        problem = folder.string() + ": " + error.message();
        return std::nullopt;
    }
    return entries;
}

}  // namespace sdk
