// Names from outside (a server, a downloaded file, an archive) that are about to become
// parts of a path: a single safe component, or a safe relative path of such components.
// Neither may climb out of the folder it is joined to, name the folder itself, or carry
// what another system would read as a separator or a drive ("\\", ":"), nor NUL.
#pragma once

#include <string_view>

namespace platform {

// One plain file or folder name: not empty, not "." or "..", without "/", "\\", ":" or NUL.
bool isSafeComponent(std::string_view name);

// Components joined by single "/": relative (no leading "/"), each component safe.
// A trailing "/" is accepted when allowTrailingSlash (an archive's folder entries).
bool isSafeRelativePath(std::string_view path, bool allowTrailingSlash = false);

}  // namespace platform
