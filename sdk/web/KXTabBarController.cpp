/*
 * Reads the tab bar configuration into models and applies it to a page's bar. The parsed model and
 * a weak reference to the selected item live in one State reached through state(); a load replaces
 * the model only when parsing succeeds, clearCache empties it, and configTabBar reloads it when it
 * is empty. For each page address, configTabBar decides whether the bar stays, rebuilds its items
 * from the model, and selects the item whose business matches the page's business, or else the
 * shared current business. Item pictures are resolved inside the current UI project's folder.
 */
#include "sdk/web/KXTabBarController.h"

#include "platform/foundation/Console.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/web/KXConfigFile.h"
#include "sdk/web/KXPageSources.h"
#include "sdk/web/KXTabBar.h"
#include "sdk/web/KXUiPaths.h"

namespace {

struct State {
    std::optional<KXTabBarModel> model;
    // Weak, so remembering an item never keeps it alive; selectedTabBarItem answers null once the
    // bar has let it go.
    std::weak_ptr<KXTabBarItem> selected;
};

State& state() {
    // Created on first use and shared by every static method of the controller.
    static State s;
    return s;
}

using KXConfigFile::textOf;

// A picture of the current UI project; "" for none, or for a name that leads out of the project.
std::string projectFile(const std::string& name) {
    const std::optional<std::filesystem::path> file = KXUiPaths::uiProjectFileConfined(name);
    // An empty path makes the item hide its picture and show its title alone.
    return file ? file->string() : std::string();
}

}  // namespace

std::optional<KXTabBarItemModel> KXTabBarItemModel::make(const nlohmann::json& dict, int tag) {
    // A string or an empty object in menuItems is rejected here, and so is a negative tag.
    if (!dict.is_object() || dict.empty() || tag < 0) return std::nullopt;
    KXTabBarItemModel item;
    item.defaultImageName = textOf(dict, "defaultIcon");
    item.selectedImageName = textOf(dict, "selectedIcon");
    item.title = textOf(dict, "title");
    // The business name is read only from an "action" object; any other shape leaves it empty, and
    // then configTabBar never selects that item.
    if (auto action = dict.find("action"); action != dict.end() && action->is_object())
        item.businessName = textOf(*action, "business");
    item.tag = tag;
    return item;
}

std::shared_ptr<KXTabBarItem> KXTabBarItemModel::convertToTabBarItem() const {
    return std::make_shared<KXTabBarItem>(title, projectFile(defaultImageName), projectFile(selectedImageName), tag);
}

std::string KXTabBarItemModel::description() const {
    return "title=" + title + ", default=" + defaultImageName + ", selected=" + selectedImageName +
           ", tag=" + std::to_string(tag);
}

std::optional<KXTabBarModel> KXTabBarModel::make(const nlohmann::json& dict) {
    if (!dict.is_object() || dict.empty()) return std::nullopt;
    KXTabBarModel model;
    model.backgroundImageName = textOf(dict, "backgroundImage");
    // listOf skips entries that are not strings. With no patterns, isMatchWithURL is false, so the
    // bar shows on no page.
    if (auto it = dict.find("visiblePattern"); it != dict.end()) model.patternUrls = KXUrlPattern::listOf(*it);
    if (auto it = dict.find("menuItems"); it != dict.end() && it->is_array()) {
        std::vector<KXTabBarItemModel> items;
        // Tags count accepted entries only.
        for (const auto& entry : *it) {
            // The tag is the count accepted so far: for entries [{}, {a}, {b}] the empty one is
            // dropped and the others get tags 0 and 1.
            if (auto item = KXTabBarItemModel::make(entry, static_cast<int>(items.size()))) items.push_back(*item);
        }
        // menuItems stays nullopt when no entry is accepted, and configTabBar then leaves the
        // bar's items untouched.
        if (!items.empty()) model.menuItems = std::move(items);
    }
    return model;
}

bool KXTabBarModel::isMatchWithURL(const std::string& url) const {
    return KXUrlPattern::anyMatchesWhole(patternUrls, url);
}

std::string KXTabBarModel::description() const {
    const std::string patterns = KXUrlPattern::describe(patternUrls);
    std::string menu;
    if (menuItems)
        for (const KXTabBarItemModel& i : *menuItems) menu += (menu.empty() ? "" : "; ") + i.description();
    return "backgroud=" + backgroundImageName + ", pattern=" + patterns + ", menu=" + menu;
}

// The next configTabBar reads the file again.
void KXTabBarController::clearCache() { state().model.reset(); }

const KXTabBarModel* KXTabBarController::tabBarModel() { return state().model ? &*state().model : nullptr; }

void KXTabBarController::loadTabBarConfig() {
    loadTabBarConfigText(KXConfigFile::readInstalledOrBundled(
        KXUiPaths::uiProjectFileToRead(std::string("conf/") + kFileName), kFileName));
}

void KXTabBarController::loadTabBarConfigText(const std::string& text) {
    const std::optional<nlohmann::json> root = KXConfigFile::parse(text, kFileName, false);
    // If parsing fails, or the root is not a non-empty object, the previously kept model stays.
    if (!root) return;
    if (auto model = KXTabBarModel::make(*root)) state().model = std::move(model);
}

bool KXTabBarController::configTabBar(std::shared_ptr<KXTabBar>& bar, const std::string& url) {
    // A failed load leaves the model empty, so every call tries the file again.
    if (!state().model) loadTabBarConfig();
    const KXTabBarModel* model = tabBarModel();
    // No bar, no model, or an address that no pattern wholly matches: the bar is taken out of its
    // superview and the caller's pointer is nulled.
    if (!bar || !model || !model->isMatchWithURL(url)) {
        if (bar) bar->removeFromSuperview();
        bar.reset();
        return false;
    }
    std::string business = KXPageSources::businessNameOf(url);
    if (business.empty()) business = KXSharedInstance::sharedIns().currBusinessName();
    const bool known = !business.empty();
    // Items are rebuilt the first time (the bar has none) or whenever the business is known;
    // otherwise the bar keeps its items and selection as they are.
    if ((bar->items().empty() || known) && model->menuItems) {
        std::vector<std::shared_ptr<KXTabBarItem>> items;
        std::shared_ptr<KXTabBarItem> toSelect;
        for (const KXTabBarItemModel& itemModel : *model->menuItems) {
            std::shared_ptr<KXTabBarItem> item = itemModel.convertToTabBarItem();
            if (!item) continue;
            // If several items name the same business, the last one wins.
            if (known && itemModel.businessName == business) toSelect = item;
            items.push_back(std::move(item));
        }
        if (!items.empty()) {
            bar->setItems(std::move(items));
            if (toSelect) {
                bar->setSelectedItem(toSelect);
                saveSelectedTabBarItem(toSelect);
            } else {
                // No item matches: setItems has already cleared the bar's selection, and the
                // remembered item is dropped to match.
                releaseSelectedTabBarItem();
            }
        }
    }
    // True whenever the bar stays, even if its items were left unchanged.
    return true;
}

void KXTabBarController::saveSelectedTabBarItem(const std::shared_ptr<KXTabBarItem>& item) {
    state().selected = item;
}

std::shared_ptr<KXTabBarItem> KXTabBarController::selectedTabBarItem() { return state().selected.lock(); }

void KXTabBarController::releaseSelectedTabBarItem() { state().selected.reset(); }
