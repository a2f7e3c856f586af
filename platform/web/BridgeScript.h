// The bridge's page-side script (bridge.js), built into the binary: it defines
// window.stageBridge for pages and posts their commands to the "stageBridge" message handler.
#pragma once

#include <string>

namespace platform::web {

const std::string& bridgeScriptSource();

}  // namespace platform::web
