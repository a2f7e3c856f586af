// The UI package manager's part of a running SDK: installing or checking the package at start-up, applying a waiting update, and the page sources (business names, placeholders, integrity) it gives the pages.
// Each part of the SDK fills the public API's hooks it answers for when the SDK is assembled
// (KXSdkAssembly); what it leaves empty does nothing.
#pragma once

struct VIDuvuVezHooks;

namespace KXUiPackageSide {
void install(VIDuvuVezHooks& hooks);
}
