// What a UI tree (the bundle's or the installed "kxgame/ui") may hold, the one rule every
// reader of its files follows: regular files and folders, and symbolic links that end, through
// every further link, inside the tree's real folder, each standing for what it names. A link
// that leads out of the tree or nowhere, a link to a folder that holds it (the tree would never
// end), and anything else (a FIFO, a device) are refused: nothing is read from outside the tree,
// and nothing hangs on a file that never ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

// The real path where the link ends when that lies inside realRoot, the tree's real folder.
std::optional<std::filesystem::path> linkEndInsideTree(const std::filesystem::path& link,
                                                       const std::filesystem::path& realRoot);

struct UiTreeEntry {
    std::filesystem::path relative;  // below the listed folder, by the names the tree gives
    std::filesystem::path source;    // the real path of what it names, to read from
    bool isFolder = false;
};

// Every entry below the folder of the tree (realRoot its real folder), each folder before what
// it holds, links followed by the rule; nullopt with the problem otherwise, which names the
// first entry refused ("account/sdk.js is a symbolic link", "account/up is a symbolic link to a
// folder that holds it", "pay/pipe is not a plain file"), or the folder ("<folder> is not a
// folder", "<folder>: <error>").
std::optional<std::vector<UiTreeEntry>> listUiTree(const std::filesystem::path& folder,
                                                   const std::filesystem::path& realRoot,
                                                   std::string& problem);

}  // namespace sdk
