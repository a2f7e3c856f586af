// The navigation bar per page address, from the UI package's "tb_ui_config.json": a list of
// entries {name, match[], topBar, topBarBtnBackPage, topBarBtnBackGame} (or those three under
// "config"). The first entry one of whose patterns matches the whole address configures the
// bar, else the entry named "default"; a hidden top bar means no bar. Pages may restyle the bar.
//
// The parsed file is kept until clearCache (after a UI package update). Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Color.h"
#include "sdk/web/KXUrlPattern.h"

class KXNavigationBar;

struct KXTopBarModel {
    static constexpr const char* kDefaultText = "青禾";
    std::string text = kDefaultText;
    bool isVisible = true;
    // Absent when the text does not read as a colour.
    std::optional<platform::ui::Color> backgroundColor;

    explicit KXTopBarModel(const nlohmann::json& dict);
    std::string description() const;
};

struct KXTopBarButtonModel {
    std::string text = KXTopBarModel::kDefaultText;
    bool isVisible = true;
    int buttonType = 0;  // 0 plain, 1 "rect", 2 "back"
    std::string action;  // "" when the file gives none
    bool hasText = false;

    explicit KXTopBarButtonModel(const nlohmann::json& dict);
    std::string description() const;
};

struct KXNavBarModel {
    std::string name;
    std::vector<KXUrlPattern> match;
    std::optional<KXTopBarModel> topBar;
    std::optional<KXTopBarButtonModel> topBarButtonBackPage;
    std::optional<KXTopBarButtonModel> topBarButtonBackGame;

    explicit KXNavBarModel(const nlohmann::json& dict);
    bool isMatchWithURL(const std::string& url) const;
    std::string description() const;
};

class KXNavBarConfigController {
  public:
    static constexpr const char* kFileName = "tb_ui_config.json";
    // The bar's colour when the configuration gives none that reads.
    static platform::ui::Color defaultBackgroundColor();

    static void loadNavBarConfig();
    // Parses a file's text into the kept configuration (what loadNavBarConfig does with the
    // file it finds).
    static void loadNavBarConfigText(const std::string& text);
    // Configures `bar` for the page at `url`; may drop it (null) when the page has no bar.
    // `canGoBack`: whether the page's web view can go back (the left button's default action
    // is left out when it cannot).
    static void configNavBar(std::shared_ptr<KXNavigationBar>& bar, const std::string& url, bool canGoBack);
    static const KXNavBarModel* navBarModelMatchWithURL(const std::string& url);
    static void configNavBar(std::shared_ptr<KXNavigationBar>& bar, const KXNavBarModel& model, bool canGoBack);
    // Restyles the bar from a page's dictionary of the file's entry form.
    static void updateNavBar(std::shared_ptr<KXNavigationBar>& bar, const nlohmann::json& dict);
    static void configNavBar(KXNavigationBar& bar, const std::optional<platform::ui::Color>& color);

    // Forgets the parsed file, so the next page reads it again.
    static void clearCache();
};
