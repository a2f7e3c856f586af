// ScriptApi: registers the script API classes with the native dispatch, and the
// engine's ext interface. Called once at start, before the first page loads.
#pragma once

void registerScriptApi();
