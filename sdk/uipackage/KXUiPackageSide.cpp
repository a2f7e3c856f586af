#include "sdk/uipackage/KXUiPackageSide.h"

#include <string>

#include "platform/ui/ImageLoading.h"
#include "sdk/core/KXNodeController.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/uipackage/KXUIProjectXMLUtil.h"
#include "sdk/uipackage/KXUiInitController.h"
#include "sdk/uipackage/KXUiUpdateController.h"
#include "sdk/web/KXNavBarConfigController.h"
#include "sdk/web/KXPageSources.h"
#include "sdk/web/KXTabBarController.h"
#include "sdk/web/KXURLParamReplaceUtil.h"
#include "sdk/web/KXUiPaths.h"

namespace {

// A bundle without a description of its default package has no pages to install or check.
bool bundleHasDefaultPackage() {
    return KXUiPaths::bundlePathForResource("init_uiproj_portrait", "xml") ||
           KXUiPaths::bundlePathForResource("init_uiproj_landscape", "xml");
}

KXPageSources pageSources() {
    KXPageSources sources;
    sources.businessNameOfURL = [](std::string_view url) {
        return KXUIProjectXMLUtil::businessNameOfURL(url).value_or(std::string());
    };
    sources.replaceURLWithCommonParam = [](std::string_view url) {
        return KXURLParamReplaceUtil::replaceURLWithCommonParam(url);
    };
    sources.isInit = [] { return KXUiInitController::isInit(); };
    sources.checkIntegrity = [] { return KXUiInitController::checkIntegrity(); };
    sources.reset = [] { KXUiInitController::reset(); };
    sources.updatePackageIfNeed = [] { KXUiUpdateController::updatePackageIfNeed(); };
    return sources;
}

}  // namespace

namespace KXUiPackageSide {

void install(VIDuvuVezHooks& hooks) {
    // The pages' paths follow the installed UI package; the request layer's replies reach
    // the UI package check.
    KXUiInitController::installPathSources();
    KXUiUpdateController::installRequestHooks();
    hooks.prepareUiPackage = [] {
        if (bundleHasDefaultPackage()) KXUiInitController::prepareUiPackage();
    };
    hooks.updatePackageIfNeed = [] { KXUiUpdateController::updatePackageIfNeed(); };

    KXPageSources::install(pageSources());
    KXNodeController::setSources(
        {[](std::string_view apiName) { return KXUIProjectXMLUtil::getEntryUrlByApiName(apiName).value_or(std::string()); },
         [](std::string_view relativePath) { return KXUiPaths::uiRootFilePath(relativePath).string(); }});
    // The bars' configuration files and pictures come from the package: an applied update makes
    // pages read them again.
    KXUiUpdateController::setPackageAppliedHook([] {
        KXNavBarConfigController::clearCache();
        KXTabBarController::clearCache();
        platform::ui::clearUiImageCache();
    });
}

}  // namespace KXUiPackageSide
