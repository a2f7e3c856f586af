// The SDK's page plugins, registered with the bridge's plugin classes by class name.
#pragma once

// Adds KXAppService, KXCommonService, KXPhoneService, DEDedServerService, KXLoginService and
// KXPayService; calling it again changes nothing.
void registerPagePlugins();
