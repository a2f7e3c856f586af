// The UI layer's clipboard: the process's own, or the desktop window's once it is installed.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/ui/Clipboard.h"
#include "platform/ui/SdlClipboard.h"
#include "platform/window/SdlLibrary.h"

namespace platform::ui {
namespace {

TEST(Clipboard, IsTheProcesssOwnUntilTheWindowsIsInstalled) {
    SdlClipboard::install();  // no window: nothing installed
    Clipboard::setText("the process's");
    EXPECT_EQ(Clipboard::text(), "the process's");

    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(platform::sdl(), nullptr);
    SdlClipboard::install();
    Clipboard::setText("from a page, 页面");
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "from a page, 页面");
    SDL_free(text);
    ASSERT_EQ(SDL_SetClipboardText("from the desktop"), 0);
    EXPECT_EQ(Clipboard::text(), "from the desktop");

    Clipboard::setStore({});
    EXPECT_EQ(Clipboard::text(), "the process's") << "the process's own comes back";
    SDL_Quit();
}

}  // namespace
}  // namespace platform::ui
