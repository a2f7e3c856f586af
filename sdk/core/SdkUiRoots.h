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

#include "sdk/core/UiTreeListing.h"

namespace sdk {

// <home>/Documents (the user defaults' home).
std::filesystem::path documentsDirectory();
// The installed and the bundled UI tree, in that order.
std::vector<std::filesystem::path> uiRoots();

// Whether the file's real path (every link resolved) lies inside a UI tree. A tree counts
// only while "kxgame" and "ui" are real folders: a link there would make a root of any folder.
bool isInUiRoots(const std::filesystem::path& file);

// Why a file named under a UI tree may not be read by the tree's rule (sdk::listUiTree): a
// symbolic link on its way (the tree's "kxgame" or "ui" too) whose real path leads out of that
// tree's real folder, or that leads nowhere. Names the project (the first folder below "ui")
// and the link as the installation does: "account/login.html is a symbolic link". A file under
// neither tree is none of theirs.
struct UiTreeRefusal {
    bool bundled = false;  // the bundle's tree, else the installed one
    std::string project;
    std::string problem;
};
std::optional<UiTreeRefusal> uiTreeRefusal(const std::filesystem::path& file);
// A project folder of a UI tree (named under the tree, or by its real path) listed by the tree's
// rule (sdk::listUiTree), the folder itself a link into the tree or not; nullopt with the
// problem when the rule refuses anything in it ("p is a symbolic link" for its folder), the
// tree's "kxgame" or "ui" is a link, or the folder is no project folder of a UI tree.
std::optional<std::vector<UiTreeEntry>> listUiProject(const std::filesystem::path& projectFolder,
                                                      std::string& problem);
// The installation's check of the bundle's UI project: its listing (listUiProject). Walks the
// tree now and records the answer for the project's files.
std::optional<std::vector<UiTreeEntry>> checkBundledUiProject(const std::string& project,
                                                              std::string& problem);
// For a file named under the bundle's UI tree (as named or by its real path): the refusal of its
// project's tree when the installation refuses that tree, so that nothing of it is used (no page,
// nor what such a page would load itself). The bundle does not change during a run: each project
// is walked at most once a run, or not at all when the installation recorded its answer.
std::optional<UiTreeRefusal> bundledUiProjectRefusal(const std::filesystem::path& file);
// The one check of every reader of a UI tree's files (pages, the bridge gate, configuration
// files, pictures): the refusal of the file's bundle project (bundledUiProjectRefusal), else of
// a link on its way (uiTreeRefusal).
std::optional<UiTreeRefusal> uiTreeFileRefusal(const std::filesystem::path& file);
// True when the file may not be read (uiTreeFileRefusal), after writing the refusal's line.
bool refusesUiTreeFile(const std::filesystem::path& file);
// The one console line for a project of a UI tree that is not used, once per process:
// "ui package: the bundle's project p1 is not installed: account/login.html is a symbolic link"
// ("ui package: the installed project p1 is refused: ..." for the installed tree).
void logUiProjectRefusal(const UiTreeRefusal& refusal);
// Forgets the lines written and the bundle's projects walked.
void resetUiProjectRefusalsForTesting();

// The file a page or a configuration file names inside a project folder of a UI tree (a
// leading "/" too), taken by its name: ".." never climbs out of the folder, and a link on its
// way counts by the tree's rule (refusesUiTreeFile, with its line). Empty when there is none.
std::filesystem::path uiProjectFile(const std::filesystem::path& projectFolder,
                                    const std::filesystem::path& name);

// The current UI project's folder, or empty.
std::filesystem::path currentUiProjectDirectory();
void setUiProjectLocator(std::function<std::filesystem::path()> locator);

// The path canonicalised (symbolic links and ".." resolved, as far as it exists) when it stays
// inside the root (itself canonicalised); else empty.
std::filesystem::path confinedPath(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace sdk
