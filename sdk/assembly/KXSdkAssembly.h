// Joins the SDK's parts in a running program: each part fills the public API's hooks it
// answers for (UI packages, the web side, tips, the floating button), the pages get the real
// web engine, and login-finish handling is armed. The runtime calls install() once at start,
// before the game's scripts can reach the SDK; tests that join the parts do the same.
#pragma once

namespace KXSdkAssembly {
void install();
}
