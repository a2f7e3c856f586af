// KXUIProjectXMLUtil: the bundle's description of the default UI package
// ("init_uiproj_landscape.xml" for the orientation setting 1, else "init_uiproj_portrait.xml")
// and the questions answered from it: the default project and its pack time, the rows to
// store at first installation, the start page of an api or business name, and the business
// name of a page address.
//
// The parsed description and the three address-to-name maps are kept for the life of the
// process once made (a failed read is tried again next time); each is published whole, so
// any thread may ask.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/uipackage/KXUiProjectDescription.h"

class KXUIProjectXMLUtil {
  public:
    using Description = std::shared_ptr<const KXUiProjectDescription>;
    // Address -> name pairs in the order they were made; a repeated address keeps its last name.
    using UrlNameMap = std::vector<std::pair<std::string, std::string>>;

    // Reads and parses the description file for the orientation; null when missing or unreadable.
    static Description readDefaultXml();
    // The kept description, read on first use.
    static Description getXMLDocument();
    static std::optional<std::string> getDefaultProjectName();
    static std::optional<std::string> packTimeInXMLDocument();
    // Fills the project and node tables at first installation; true on success.
    static bool readDefaultXmlAndSaveToDb();
    // Names of the nodes whose entry page is not empty, in document order, read anew.
    static std::optional<std::vector<std::string>> defaultEntryNotNilNodesArray();
    // The start page of a name: an address, or a path relative to "kxgame/ui"; nullopt when none.
    static std::optional<std::string> getEntryUrlByApiName(std::string_view apiName);
    static std::optional<std::string> businessNameOfURL(std::string_view url);

    static std::shared_ptr<const UrlNameMap> getURLToClientApiForUrlDict();
    static std::shared_ptr<const UrlNameMap> getURLToClientApiDict();
    static std::shared_ptr<const UrlNameMap> getURLToNodeDict();

    // Forgets the kept description and maps (test support).
    static void resetForTesting();
};
