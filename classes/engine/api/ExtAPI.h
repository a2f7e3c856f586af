// ExtAPI: the script's text tools, reached through the ext interface (codes 1001-1003):
// wrapping a text into lines that fit a pixel width, measured with the engine's font, and
// cutting a text at a separator. Both give a string array. Class operations only; the
// measuring font is set once by the game view's first frame. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "classes/engine/vm/NSBaseArray.h"

class Font;
class ScriptString;
struct NativeClassBindings;

class ExtAPI {
  public:
    // The rows of the ext interface's text tools (1001-1003) for the native dispatch.
    static NativeClassBindings nativeBindings();

    // The font lines are measured with (null: every character is 0 pixels wide).
    static void setFont(std::shared_ptr<Font> font);

    // The text wrapped into lines of at most splitWidth pixels (never less than the width of
    // "哈"), the first line starting startX pixels in (LineWrapper.h). Null for a null text.
    static Ref<NSBaseArray> split(ScriptString* text, int32_t splitWidth, int32_t startX);
    // The parts between occurrences of keyChar, empty parts left out.
    static Ref<NSBaseArray> split(ScriptString* text, ScriptString* keyChar);
    // The parts between occurrences of keyChar (n separators, n + 1 parts), empty ones left
    // out when isRemoveNullString. A null or empty separator gives the whole text as the one
    // part; a null text gives an empty array.
    static Ref<NSBaseArray> split(ScriptString* text, ScriptString* keyChar, bool isRemoveNullString);
};
