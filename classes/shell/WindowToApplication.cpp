/*
 * Forwards each desktop window event unchanged. Touches go to the shared application's inject,
 * keyboard events go to SdlKeyboard::route, and each lifecycle callback goes to the delegate
 * method of the same name.
 */
#include "classes/shell/WindowToApplication.h"

#include "classes/shell/pvStageAppDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/SdlKeyboard.h"

void WindowToApplication::touch(platform::ui::TouchPhase phase, platform::ui::Point point, int id) {
    platform::ui::Application::shared().inject(phase, point, id);
}

void WindowToApplication::keyboard(const SDL_Event& event) {
    platform::ui::SdlKeyboard::route(event);
}

// The delegate is held by reference, so it must outlive this object.
void WindowToApplication::willResignActive() {
    delegate_.applicationWillResignActive();
}

void WindowToApplication::didEnterBackground() {
    delegate_.applicationDidEnterBackground();
}

void WindowToApplication::willEnterForeground() {
    delegate_.applicationWillEnterForeground();
}

void WindowToApplication::didBecomeActive() {
    delegate_.applicationDidBecomeActive();
}
