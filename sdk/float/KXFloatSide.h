// The floating button's part of a running SDK: its window made at start-up, shown or hidden, and the menu's entry pages.
// Each part of the SDK fills the public API's hooks it answers for when the SDK is assembled
// (KXSdkAssembly); what it leaves empty does nothing.
#pragma once

struct VIDuvuVezHooks;

namespace KXFloatSide {
void install(VIDuvuVezHooks& hooks);
}
