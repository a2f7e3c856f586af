// Where the SDK's pages and configuration files are: the UI tree "kxgame/ui" in the Documents
// folder once the UI package is installed, else in the bundle, and in it the current UI
// project: the name of the valid project row, else the bundle's default project, each only
// when it is a plain name (one path component, never "..", a "/" or an absolute path).
//
// Whether the package is installed and the default project's name belong to the UI package
// manager, which supplies them (until it does: not installed, no default project).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace KXUiPaths {

struct Sources {
    std::function<bool()> isInstalled;
    std::function<std::string()> defaultProjectName;
};
void setSources(Sources sources);

std::filesystem::path documentsDirPath();
std::filesystem::path documentsFilePath(std::string_view relativePath);
// Whether the path exists under Documents; isFolder tells whether it is a folder.
bool documentsFileExists(std::string_view relativePath, bool* isFolder = nullptr);
std::filesystem::path bundleResourcePath(std::string_view relativePath);
// The bundle's "<name>.<type>", or nullopt when it is not there.
std::optional<std::filesystem::path> bundlePathForResource(std::string_view name, std::string_view type);
std::filesystem::path uiRootFilePath(std::string_view relativePath);
std::string currentUiProjectName();
// "<project>/<path>"; nullopt when there is no project name.
std::optional<std::string> uiProjectRelativePath(std::string_view relativePath);
std::optional<std::filesystem::path> uiProjectFilePath(std::string_view relativePath);
// A configuration file of the current project as uiProjectFilePath names it; nullopt when
// there is no project, or, with the refusal's one line, when the UI tree's rule refuses it
// (sdk::refusesUiTreeFile): it then counts as missing.
std::optional<std::filesystem::path> uiProjectFileToRead(std::string_view relativePath);
// A file named by a page or a configuration file of the current project, inside the project's
// folder by its name (sdk::uiProjectFile); nullopt when there is no project, the path is empty,
// it leads out of the folder, or (with the refusal's one line) the UI tree's rule refuses it.
std::optional<std::filesystem::path> uiProjectFileConfined(std::string_view relativePath);

// Makes the current project's folder the one local page addresses are checked against.
void installProjectLocator();

}  // namespace KXUiPaths
