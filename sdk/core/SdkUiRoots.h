// Where the SDK's pages live: the UI trees "kxgame/ui" in the Documents folder (installed) and
// in the bundle (default), and the folder of the current UI project, which the UI package
// code names once it is built (until then there is none, and no page file counts as there).
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace sdk {

// <home>/Documents (the user defaults' home).
std::filesystem::path documentsDirectory();
// The installed and the bundled UI tree, in that order.
std::vector<std::filesystem::path> uiRoots();

// Whether the file's real path (every link resolved) lies inside a UI tree. A tree counts
// only while "kxgame" and "ui" are real folders: a link there would make a root of any folder.
bool isInUiRoots(const std::filesystem::path& file);

// The current UI project's folder, or empty.
std::filesystem::path currentUiProjectDirectory();
void setUiProjectLocator(std::function<std::filesystem::path()> locator);

// The path canonicalised (symbolic links and ".." resolved, as far as it exists) when it stays
// inside the root (itself canonicalised); else empty.
std::filesystem::path confinedPath(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace sdk
