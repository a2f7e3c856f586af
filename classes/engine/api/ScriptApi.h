// ScriptApi: registers the script API classes with the native dispatch, and the
// engine's ext interface. Called once at start, before the first page loads.
// A failed check of the native bindings (NativeBindings::install) throws std::logic_error.
#pragma once

#include <vector>

struct NativeClassBindings;

// Every API class's native bindings, as registerScriptApi installs them.
std::vector<NativeClassBindings> scriptApiBindings();

void registerScriptApi();
