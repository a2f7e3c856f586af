// Where the SDK's pages live: the UI trees "kxgame/ui" in the Documents folder (installed) and
// in the bundle (default), and the folder of the current UI project, which the UI package
// code names once it is built (until then there is none, and no page file counts as there).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/PlainTree.h"

namespace sdk {

// <home>/Documents (the user defaults' home).
std::filesystem::path documentsDirectory();
// The installed and the bundled UI tree, in that order.
std::vector<std::filesystem::path> uiRoots();

// Whether the file's real path (every link resolved) lies inside a UI tree. A tree counts
// only while "kxgame" and "ui" are real folders: a link there would make a root of any folder.
bool isInUiRoots(const std::filesystem::path& file);

// Why a file named under a UI tree may not be read: a symbolic link on its way (the tree's
// "kxgame" or "ui" too) whose real path leads out of that tree's real folder, or that leads
// nowhere. Names the project (the first folder below "ui") and the link as the installation
// does: "account/login.html is a symbolic link". A file under neither tree is none of theirs.
struct UiTreeRefusal {
    bool bundled = false;  // the bundle's tree, else the installed one
    std::string project;
    std::string problem;
};
std::optional<UiTreeRefusal> uiTreeRefusal(const std::filesystem::path& file);
// True when the file may not be read (uiTreeRefusal), after writing its line.
bool refusesUiTreeFile(const std::filesystem::path& file);
// The installation's check of a bundle's UI project folder: its listing (sdk::listPlainTree),
// or nullopt with the problem when the tree holds anything but regular files and folders.
// Walks the tree now and records the answer for the project's pages.
std::optional<std::vector<PlainTreeEntry>> checkBundledUiProject(const std::filesystem::path& projectFolder,
                                                                 std::string& problem);
// For a file named under the bundle's UI tree (as named or by its real path): the refusal of its
// project's tree when the installation refuses that tree, so that no page of it is loaded (nor
// what such a page would load itself). The bundle does not change during a run: each project is
// walked at most once a run, or not at all when the installation recorded its answer.
std::optional<UiTreeRefusal> bundledUiProjectRefusal(const std::filesystem::path& file);
// True when the page may not be loaded: its bundle project's tree is refused
// (bundledUiProjectRefusal), or the page is reached through a link out of its tree
// (uiTreeRefusal); after writing the refusal's line.
bool refusesUiTreePage(const std::filesystem::path& file);
// The one console line for a project of a UI tree that is not used, once per process:
// "ui package: the bundle's project p1 is not installed: account/login.html is a symbolic link"
// ("ui package: the installed project p1 is refused: ..." for the installed tree).
void logUiProjectRefusal(const UiTreeRefusal& refusal);
// Forgets the lines written and the bundle's projects walked.
void resetUiProjectRefusalsForTesting();

// The current UI project's folder, or empty.
std::filesystem::path currentUiProjectDirectory();
void setUiProjectLocator(std::function<std::filesystem::path()> locator);

// The path canonicalised (symbolic links and ".." resolved, as far as it exists) when it stays
// inside the root (itself canonicalised); else empty.
std::filesystem::path confinedPath(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace sdk
