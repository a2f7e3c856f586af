// The tips' part of a running SDK: the logging-in banner, the result announced after the welcome banner, and the sequencer's part in login-finish handling.
// Each part of the SDK fills the public API's hooks it answers for when the SDK is assembled
// (KXSdkAssembly); what it leaves empty does nothing.
#pragma once

struct VIDuvuVezHooks;

namespace KXTipsSide {
void install(VIDuvuVezHooks& hooks);
}
