/*
 * Registers each page plugin class under its class name, so the bridge can create one when asked.
 */
#include "sdk/web/KXPagePlugins.h"

#include "platform/web/BridgePlugin.h"
#include "sdk/web/DEDedServerService.h"
#include "sdk/web/KXAppService.h"
#include "sdk/web/KXCommonService.h"
#include "sdk/web/KXLoginService.h"
#include "sdk/web/KXPayService.h"
#include "sdk/web/KXPhoneService.h"

namespace {

// The stored factory makes a new default-constructed Plugin on each call, so no instance is shared
// between pages.
template <class Plugin>
void add(const char* className) {
    platform::web::BridgePluginClasses::add(className, [] { return std::make_unique<Plugin>(); });
}

}  // namespace

void registerPagePlugins() {
    add<KXAppService>("KXAppService");
    add<KXCommonService>("KXCommonService");
    add<KXPhoneService>("KXPhoneService");
    add<DEDedServerService>("DEDedServerService");
    add<KXLoginService>("KXLoginService");
    add<KXPayService>("KXPayService");
}
