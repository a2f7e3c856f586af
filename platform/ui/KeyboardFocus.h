// Where typing goes when no text-entry dialog is up: the view that took the keyboard last (a
// web page takes it when it is touched), as long as it lives and is shown in a visible window.
// Main thread only.
#pragma once

#include <memory>
#include <string>

namespace platform::ui {

class View;

// Keys a view can be sent besides text. The letters are the editing shortcuts (select all,
// copy, paste, cut): typed letters come as text.
enum class Key { Backspace, Delete, Enter, Tab, Escape, Left, Right, Up, Down, Home, End, A, C, V, X };

// The modifier keys held down with a key.
struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

// What a view that takes the keyboard does with it.
class KeyInput {
  public:
    virtual ~KeyInput() = default;
    // Typed text, UTF-8.
    virtual void insertText(const std::string& text) = 0;
    virtual void pressKey(Key key, KeyModifiers modifiers) = 0;
};

class KeyboardFocus {
  public:
    // The view (which must be a KeyInput) takes the keyboard.
    static void focus(const std::shared_ptr<View>& view);
    // The view gives the keyboard up if it has it.
    static void resign(const View* view);
    // The focused view's input while it is alive and shown; else null.
    static std::shared_ptr<KeyInput> target();
};

}  // namespace platform::ui
