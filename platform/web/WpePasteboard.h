// The engine's pasteboard, which lives in this process, and the desktop's clipboard
// (ui::Clipboard) around the copy and cut keys a page is sent: the page copies to the
// pasteboard, and what it copied goes to the desktop's clipboard, which the player pastes
// from in the page, on the desktop and in other pages.
#pragma once

namespace platform::web {

class WpePasteboard {
  public:
    // Before a copy or cut: emptied, so that what the page copies is told from nothing copied.
    static void clear();
    // After a copy or cut: the text the page copied, if it copied any, to the desktop.
    static void giveCopiedText();
};

}  // namespace platform::web
