// BaseInput: the script API class for keys, touches and text entry (codes 151-171).
//
// Touch queries read the game view's polled touch state (GameViewInput.h); key and mouse
// queries of other platforms answer fixed values. Named text-entry dialogs
// (TextViewController) live in a table from the first showText of a name until clearText;
// the script reads a dialog's confirmed text on a later frame. Dialogs appear on the text
// entry host, over the game view.
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "classes/engine/vm/ScriptObject.h"

class GameViewInput;
class NSBaseArray;
struct NativeClassBindings;
class ScriptString;
class TextViewController;

namespace platform::ui {
class TextEntryHost;
}

class BaseInput {
  public:
    static NativeClassBindings nativeBindings();

    // --- Engine side.
    // The game view whose touch state the queries read: BaseView's (BaseViewInput.h) until
    // another is bound; null for none (no touch).
    static void setGameView(GameViewInput* view);
    static GameViewInput* gameView();
    // Where dialogs appear; a headless host until one is set.
    static platform::ui::TextEntryHost& textEntryHost();
    static void setTextEntryHost(std::shared_ptr<platform::ui::TextEntryHost> host);
    // While a dialog is up, pointer events belong to it and not to the game's touch state.
    static bool isTextEntryShown();
    // The dialog under the name, or null.
    static std::shared_ptr<TextViewController> dialogNamed(std::u16string_view name);
    // Forgets every dialog and the host (a fresh engine, for tests); the game view stays.
    static void reset();

    // --- Script methods.
    static void setIsNumSoftKey(bool numeric);
    static bool isSingleKeyPressed(int32_t key);
    static bool isSteadyKeyPressed(int32_t key);
    static bool isRepeatedKeyPressed(int32_t key);
    // As isPointAction, with a mask of exactly 1 widened to 9 (pressed or moved).
    static bool isPointerAction(int32_t mask, int32_t x, int32_t y, int32_t w, int32_t h);
    static bool isPointAction(int32_t mask, int32_t x, int32_t y, int32_t w, int32_t h);
    static int32_t getPointX();
    static int32_t getPointY();
    static void clearState();
    static void clearKeyEvent();
    static void resetPointer();
    static void showText(const ScriptString* name, const ScriptString* title, const ScriptString* defaultText,
                         int32_t style, int32_t minLength, int32_t maxLength, int32_t limit, bool secret);
    // Mode 0 is showText; any other mode does nothing.
    static void showText(int32_t mode, const ScriptString* name, const ScriptString* title,
                         const ScriptString* defaultText, int32_t style, int32_t minLength, int32_t maxLength,
                         int32_t limit, bool secret);
    // The confirmed text; "" (or the default given) when there is no such dialog.
    static Ref<ScriptString> getText(const ScriptString* name);
    static Ref<ScriptString> getText(const ScriptString* name, ScriptString* defaultText);
    static void clearText(const ScriptString* name);
    static void clearText();
    static int32_t getMouseX();
    static int32_t getMouseY();
    static int32_t getMouseWheelPos();
    // {release x, release y, temporary start x, temporary start y}; a release is reported once.
    static Ref<NSBaseArray> getPointReleasePos();
};
