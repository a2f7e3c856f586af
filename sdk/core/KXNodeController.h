// KXNodeController: the SDK's fixed pages by api name, as start pages of the installed UI
// package. The addresses come from the UI project description, and the UI root from the UI
// paths; both are supplied by their owners (until then every name gives "", and the root is
// the bundle's UI tree).
#pragma once

#include <functional>
#include <string>
#include <string_view>

class KXNodeController {
  public:
    struct Sources {
        // The start page of an api or business name: a path relative to the UI root, an
        // http(s) address, or "" when the name is unknown.
        std::function<std::string(std::string_view apiName)> entryUrlByApiName;
        // A path relative to the UI root made absolute.
        std::function<std::string(std::string_view relativePath)> uiRootFilePath;
    };
    static void setSources(Sources sources);
    static Sources sources();

    static std::string getEntryUrlByApiName(std::string_view apiName);
    static std::string entryFilePathOfLoginNode();
    static std::string entryFilePathOfGameNoOpen();
    static std::string entryFilePathOfAlphaCode();
    static std::string entryFilePathOfPayNode();
    static std::string entryFilePathOfUserCenterNode();
    // The login page as an absolute local path; a remote login page is returned as it is and
    // a missing one as "".
    static std::string entryAbsoluteFilePathOfLoginNode();
};
