// Where the application bundle's resources are (the game bundle's folder): the packaged
// parameter file, the default UI package and its descriptions. Set by the application at
// start-up (tests set their own); empty until then, so bundle files read as missing.
#pragma once

#include <filesystem>

namespace sdk {

std::filesystem::path bundleDirectory();
void setBundleDirectory(std::filesystem::path directory);

}  // namespace sdk
