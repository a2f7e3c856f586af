// The tab bar per page address, from the UI package's "bottom_menu.json":
// {backgroundImage, visiblePattern[], menuItems[{defaultIcon, selectedIcon, title, action{business}}]}.
// The bar shows on pages whose whole address matches a pattern; the item of the page's
// business is selected. The parsed file is kept until clearCache (after a UI package update);
// the selected item is remembered in one slot, weakly, so it never outlives its bar.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/web/KXUrlPattern.h"

class KXTabBar;
class KXTabBarItem;

struct KXTabBarItemModel {
    std::string defaultImageName, selectedImageName, title, businessName;
    int tag = 0;

    // Nullopt unless a non-empty dictionary and a tag of 0 or more.
    static std::optional<KXTabBarItemModel> make(const nlohmann::json& dict, int tag);
    std::shared_ptr<KXTabBarItem> convertToTabBarItem() const;
    std::string description() const;
};

struct KXTabBarModel {
    std::string backgroundImageName;
    std::vector<KXUrlPattern> patternUrls;
    std::optional<std::vector<KXTabBarItemModel>> menuItems;

    // Nullopt unless a non-empty dictionary.
    static std::optional<KXTabBarModel> make(const nlohmann::json& dict);
    bool isMatchWithURL(const std::string& url) const;
    std::string description() const;
};

class KXTabBarController {
  public:
    static constexpr const char* kFileName = "bottom_menu.json";

    static void loadTabBarConfig();
    static void loadTabBarConfigText(const std::string& text);
    // The kept model, or null.
    static const KXTabBarModel* tabBarModel();
    // True when the bar shows for `url`; otherwise drops it (null) and answers false.
    static bool configTabBar(std::shared_ptr<KXTabBar>& bar, const std::string& url);

    static void saveSelectedTabBarItem(const std::shared_ptr<KXTabBarItem>& item);
    static std::shared_ptr<KXTabBarItem> selectedTabBarItem();
    static void releaseSelectedTabBarItem();

    static void clearCache();
};
