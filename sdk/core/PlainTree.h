// A UI project's tree as the SDK takes it: regular files and folders only. Anything else in it
// (a symbolic link, wherever it leads; a FIFO; a device) makes the whole tree unusable, so that
// nothing of it is ever read through a link, and nothing hangs on a file that never ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

struct PlainTreeEntry {
    std::filesystem::path relative;  // below the tree's folder
    bool isFolder = false;
};

// Every entry below the folder, each folder before what it holds; nullopt with the problem
// otherwise, which names the first entry that is neither ("account/sdk.js is a symbolic link",
// "pay/pipe is not a plain file"), or the folder ("<folder> is not a folder", "<folder>: <error>").
std::optional<std::vector<PlainTreeEntry>> listPlainTree(const std::filesystem::path& folder,
                                                         std::string& problem);

}  // namespace sdk
