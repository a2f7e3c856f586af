// The web side's part of a running SDK: entry pages shown in the overlay window, toasts and the loading view, the page plugins, the page and web hooks, session refresh and payment.
// Each part of the SDK fills the public API's hooks it answers for when the SDK is assembled
// (KXSdkAssembly); what it leaves empty does nothing.
#pragma once

struct VIDuvuVezHooks;

namespace KXWebSide {
void install(VIDuvuVezHooks& hooks);
}
