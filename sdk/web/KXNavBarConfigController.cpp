/*
 * Turns the UI package's navigation-bar configuration into models and applies them to a page's
 * bar. loadNavBarConfig finds the file and loadNavBarConfigText parses it into a process-wide
 * cache: an ordered list of entries plus one entry named "default". KXNavBarModel builds a
 * KXTopBarModel and two KXTopBarButtonModel from each entry. configNavBar looks up the first entry
 * that matches the address, falling back to the default, and rebuilds the bar's item from it.
 * updateNavBar applies a page's partial dictionary on top of what the bar already shows.
 */
#include "sdk/web/KXNavBarConfigController.h"

#include <cctype>

#include "platform/foundation/Console.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/web/KXColorUtil.h"
#include "sdk/web/KXConfigFile.h"
#include "sdk/web/KXNavigationBar.h"
#include "sdk/web/KXUiPaths.h"

namespace {

// Empty optionals mean "not read yet"; an engaged but empty list makes configNavBar read the file
// again.
struct Cache {
    std::optional<KXNavBarModel> defaultModelNavBar;
    std::optional<std::vector<KXNavBarModel>> arrayNavBar;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Only an explicit boolean false hides; a missing or non-boolean "visible" counts as visible.
bool visibleOf(const nlohmann::json& dict) {
    auto it = dict.find("visible");
    return it == dict.end() || !it->is_boolean() || it->get<bool>();
}

// Whether the text reads as "RRGGBB" (after "#" or "0x", blanks around), as the colour reader
// takes it.
bool readsAsColour(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // Blanks are trimmed at both ends, then one prefix is dropped; " #1A2b3C " leaves "1A2b3C"
    // (true), while "0xFFF" leaves three digits (false).
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    text.erase(0, start);
    if (text.rfind('#', 0) == 0) text.erase(0, 1);
    else if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text.erase(0, 2);
    if (text.size() != 6) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Null both when the key is missing and when its value is not an object, so callers need only one
// check.
const nlohmann::json* dictOf(const nlohmann::json& dict, const char* key) {
    auto it = dict.find(key);
    return it != dict.end() && it->is_object() ? &*it : nullptr;
}

using KXConfigFile::textOf;

}  // namespace

KXTopBarModel::KXTopBarModel(const nlohmann::json& dict) {
    // An empty or missing text keeps kDefaultText.
    if (std::string t = textOf(dict, "text"); !t.empty()) text = std::move(t);
    isVisible = visibleOf(dict);
    // Without a readable colour the field stays empty, and the caller chooses the fallback.
    if (const std::string colour = textOf(dict, "backgroundColor"); readsAsColour(colour))
        backgroundColor = KXColorUtil::colorWithHexString(colour);
}

std::string KXTopBarModel::description() const {
    return "text:" + text + ", isVisible:" + std::to_string(isVisible ? 1 : 0);
}

KXTopBarButtonModel::KXTopBarButtonModel(const nlohmann::json& dict) {
    // hasText records whether the file gave a text, so updateNavBar can tell a given text from the
    // default one.
    if (std::string t = textOf(dict, "text"); !t.empty()) {
        text = std::move(t);
        hasText = true;
    }
    isVisible = visibleOf(dict);
    const std::string shape = textOf(dict, "btnShape");
    // Any other shape, or no shape at all, gives 0.
    buttonType = shape == "back" ? 2 : shape == "rect" ? 1 : 0;
    action = textOf(dict, "btnAction");
}

std::string KXTopBarButtonModel::description() const {
    return "text:" + text + ", isVisible:" + std::to_string(isVisible ? 1 : 0) +
           ", buttonType:" + std::to_string(buttonType) + ", action:" + action;
}

KXNavBarModel::KXNavBarModel(const nlohmann::json& entry) {
    name = textOf(entry, "name");
    // Without a "match" key the list is empty, so the entry matches no address and can only serve
    // as "default".
    if (auto it = entry.find("match"); it != entry.end()) match = KXUrlPattern::listOf(*it);
    const nlohmann::json* config = dictOf(entry, "config");
    // When "config" is an object, top-level bar keys of the entry are ignored.
    const nlohmann::json& source = config ? *config : entry;
    if (const nlohmann::json* d = dictOf(source, "topBar")) topBar.emplace(*d);
    if (const nlohmann::json* d = dictOf(source, "topBarBtnBackPage")) topBarButtonBackPage.emplace(*d);
    if (const nlohmann::json* d = dictOf(source, "topBarBtnBackGame")) topBarButtonBackGame.emplace(*d);
}

bool KXNavBarModel::isMatchWithURL(const std::string& url) const {
    return KXUrlPattern::anyMatchesWhole(match, url);
}

std::string KXNavBarModel::description() const {
    const std::string patterns = KXUrlPattern::describe(match);
    return "name:" + name + ", match:" + patterns + ", topBar:" + (topBar ? topBar->description() : "") +
           ", buttonBackPage:" + (topBarButtonBackPage ? topBarButtonBackPage->description() : "") +
           ", buttonBackGame:" + (topBarButtonBackGame ? topBarButtonBackGame->description() : "");
}

platform::ui::Color KXNavBarConfigController::defaultBackgroundColor() {
    return {40.0 / 255, 40.0 / 255, 40.0 / 255, 1};
}

void KXNavBarConfigController::clearCache() { cache() = Cache{}; }

void KXNavBarConfigController::loadNavBarConfig() {
    // Left empty when the documents folder has no "kxgame/ui" or no UI project is current; it is
    // then handed on empty, with the file name, to readInstalledOrBundled.
    std::optional<std::filesystem::path> installed;
    const std::string project = KXUiPaths::currentUiProjectName();
    if (KXUiPaths::documentsFileExists("kxgame/ui") && !project.empty())
        installed = KXUiPaths::documentsFilePath("kxgame/ui/" + project + "/conf/" + kFileName);
    // A file reached through a link out of the tree counts as missing.
    if (installed && sdk::refusesUiTreeFile(*installed)) installed.reset();
    loadNavBarConfigText(KXConfigFile::readInstalledOrBundled(installed, kFileName));
}

void KXNavBarConfigController::loadNavBarConfigText(const std::string& text) {
    const std::optional<nlohmann::json> root = KXConfigFile::parse(text, kFileName, true);
    // A file that does not parse leaves the cache as it was.
    if (!root) return;
    Cache& c = cache();
    // Engaged even when no entry survives, so callers can tell a read file from an unread one.
    if (!c.arrayNavBar) c.arrayNavBar.emplace();
    for (const auto& entry : *root) {
        // Non-object entries are skipped.
        if (!entry.is_object()) continue;
        KXNavBarModel model(entry);
        // A later "default" replaces an earlier one; the other entries keep file order, which
        // decides which match wins.
        if (model.name == "default") {
            c.defaultModelNavBar.emplace(std::move(model));
        } else {
            c.arrayNavBar->push_back(std::move(model));
        }
    }
}

const KXNavBarModel* KXNavBarConfigController::navBarModelMatchWithURL(const std::string& url) {
    // The returned pointer points into the cached vector, and clearCache or a reload invalidates
    // it.
    if (!cache().arrayNavBar) return nullptr;
    for (const KXNavBarModel& model : *cache().arrayNavBar)
        if (model.isMatchWithURL(url)) return &model;
    return nullptr;
}

void KXNavBarConfigController::configNavBar(std::shared_ptr<KXNavigationBar>& bar, const std::string& url,
                                            bool canGoBack) {
    // Read again while nothing but "default" was found.
    if (!cache().arrayNavBar || cache().arrayNavBar->empty()) {
        // Reset before reading, so the reload starts from an empty list.
        cache().arrayNavBar.reset();
        loadNavBarConfig();
    }
    // When nothing matches and there is no "default", the bar is left as it is.
    if (const KXNavBarModel* model = navBarModelMatchWithURL(url)) {
        configNavBar(bar, *model, canGoBack);
    } else if (cache().defaultModelNavBar) {
        configNavBar(bar, *cache().defaultModelNavBar, canGoBack);
    }
}

void KXNavBarConfigController::configNavBar(std::shared_ptr<KXNavigationBar>& bar, const KXNavBarModel& model,
                                            bool canGoBack) {
    // A bar that was already dropped stays dropped.
    if (!bar) return;
    // An entry without a top bar also drops the bar. The caller's pointer is nulled, so later
    // calls skip it.
    if (!model.topBar || !model.topBar->isVisible) {
        bar->removeFromSuperview();
        bar.reset();
        return;
    }
    // The current item is taken off and reused, or a fresh one is made when the bar has none.
    std::optional<KXNavigationItem> item = bar->popItem();
    if (!item) item.emplace();
    item->title = model.topBar->text;
    // A configured entry always sets a colour, falling back to the default; updateNavBar instead
    // leaves the colour alone when none reads.
    configNavBar(*bar, model.topBar->backgroundColor ? model.topBar->backgroundColor : defaultBackgroundColor());
    // Buttons are cleared first, so an entry without a button shows none instead of keeping the
    // previous page's.
    item->rightBarButtonItem.reset();
    if (const auto& b = model.topBarButtonBackGame; b && b->isVisible)
        item->rightBarButtonItem = KXRightBarButtonItem::make(b->text, b->buttonType, b->action);
    item->leftBarButtonItem.reset();
    if (const auto& b = model.topBarButtonBackPage; b && b->isVisible) {
        auto left = KXLeftBarButtonItem::make(b->text, b->buttonType, b->action);
        // A left button whose action is the default one (going back) is dropped when the web view
        // has no history.
        if (!left->isDefaultAction() || canGoBack) item->leftBarButtonItem = left;
    }
    bar->pushItem(std::move(*item));
}

void KXNavBarConfigController::configNavBar(KXNavigationBar& bar, const std::optional<platform::ui::Color>& color) {
    if (!color) return;
    bar.setTintColor(*color);
    // The title colour is derived from the bar colour, so the two change together.
    bar.setTitleColor(KXColorUtil::complementaryColorWithColor(*color));
}

void KXNavBarConfigController::updateNavBar(std::shared_ptr<KXNavigationBar>& bar, const nlohmann::json& dict) {
    // A non-object dictionary changes nothing.
    if (!bar || !dict.is_object()) return;
    std::optional<KXNavigationItem> item = bar->popItem();
    if (!item) item.emplace();
    const nlohmann::json* config = dictOf(dict, "config");
    const nlohmann::json& source = config ? *config : dict;
    if (const nlohmann::json* d = dictOf(source, "topBar")) {
        const KXTopBarModel top(*d);
        if (!top.isVisible) {
            bar->removeFromSuperview();
            bar.reset();
            return;
        }
        // Only a text the page actually gives replaces the title; otherwise top.text would be
        // kDefaultText.
        if (textOf(*d, "text").size()) item->title = top.text;
        configNavBar(*bar, top.backgroundColor);
    }
    // A button keeps what the page leaves out from the button shown now.
    const auto restyle = [](const nlohmann::json& d, const std::shared_ptr<KXBarButtonItem>& current, auto make)
        -> std::shared_ptr<KXBarButtonItem> {
        // Example: the current left button has the back shape and action "close", and the page
        // sends {"text":"Done"}. The result is titled "Done", keeps the back shape (the page's
        // type 0 is compared with kPlain) and keeps "close". A hidden button returns null, which
        // removes it.
        const KXTopBarButtonModel model(d);
        if (!model.isVisible) return nullptr;
        std::string title = model.text;
        int type = model.buttonType;
        std::string action = model.action;
        if (current) {
            if (!model.hasText) title = current->title();
            if (type == KXBarButtonItem::kPlain) type = current->buttonType();
            if (action.empty()) action = current->actionName();
        }
        return make(title, type, action);
    };
    // Only buttons named in the dictionary change; the others keep what the popped item carried.
    if (const nlohmann::json* d = dictOf(source, "topBarBtnBackGame"))
        item->rightBarButtonItem = restyle(*d, item->rightBarButtonItem, &KXRightBarButtonItem::make);
    if (const nlohmann::json* d = dictOf(source, "topBarBtnBackPage"))
        item->leftBarButtonItem = restyle(*d, item->leftBarButtonItem, &KXLeftBarButtonItem::make);
    bar->pushItem(std::move(*item));
}
