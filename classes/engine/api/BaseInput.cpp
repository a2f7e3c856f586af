/*
 * Keeps BaseInput's shared state in one static: the game view whose polled touch state the queries
 * read, the lazily made text entry host, and the named dialogs. Touch queries pass through
 * cleared(), so a missing view or a cleared touch state makes them answer false or -1. showText
 * makes a dialog on the first call for a name and shows it on the host, putting the host on screen
 * over the game window once. getText later reads that dialog's text, and nativeBindings maps the
 * script codes onto these functions.
 */
#include "classes/engine/api/BaseInput.h"

#include <map>

#include "classes/engine/api/BaseViewInput.h"
#include "classes/engine/api/GameViewInput.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/api/TextViewController.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/NativeBindings.h"
#include "classes/engine/vm/ScriptString.h"
#include "classes/shell/BaseView.h"
#include "platform/ui/SdlKeyboard.h"
#include "platform/ui/TextEntryHost.h"
#include "platform/ui/Window.h"

namespace {

// view starts at BaseView's shared input until setGameView replaces it; dialogs uses std::less<>
// so lookups can take a u16string_view without building a string.
struct InputState {
    GameViewInput* view = &BaseViewInput::shared();
    std::shared_ptr<platform::ui::TextEntryHost> host;
    std::map<std::u16string, std::shared_ptr<TextViewController>, std::less<>> dialogs;
};

InputState& state() {
    static InputState s;
    return s;
}

GameViewInput* view() {
    return state().view;
}

bool cleared() {
    // True when there is no view or the view is in its cleared state, and touch queries then
    // answer as if nothing happened.
    return view() == nullptr || view()->isClearState();
}

std::u16string textOf(const ScriptString* text) {
    return text ? text->text() : std::u16string();
}

}  // namespace

// --- Engine side ---------------------------------------------------------------

void BaseInput::setGameView(GameViewInput* view) {
    state().view = view;
}

GameViewInput* BaseInput::gameView() {
    return state().view;
}

platform::ui::TextEntryHost& BaseInput::textEntryHost() {
    // The host is created on the first call, so callers always get one; after reset drops it, the
    // next call makes a fresh one.
    if (!state().host) state().host = std::make_shared<platform::ui::TextEntryHost>();
    return *state().host;
}

void BaseInput::setTextEntryHost(std::shared_ptr<platform::ui::TextEntryHost> host) {
    state().host = std::move(host);
}

bool BaseInput::isTextEntryShown() {
    // False while no host has been made, and asking does not create one.
    return state().host && state().host->hasShownDialog();
}

std::shared_ptr<TextViewController> BaseInput::dialogNamed(std::u16string_view name) {
    auto found = state().dialogs.find(name);
    return found == state().dialogs.end() ? nullptr : found->second;
}

void BaseInput::reset() {
    state().dialogs.clear();
    state().host.reset();
}

// --- Keys and touches ------------------------------------------------------------

void BaseInput::setIsNumSoftKey(bool numeric) {
    SysDef::setIsNum_SoftKey(numeric);
}

bool BaseInput::isSingleKeyPressed(int32_t) {
    return false;
}
bool BaseInput::isSteadyKeyPressed(int32_t) {
    return false;
}
bool BaseInput::isRepeatedKeyPressed(int32_t) {
    return false;
}

bool BaseInput::isPointerAction(int32_t mask, int32_t x, int32_t y, int32_t w, int32_t h) {
    // For example, mask 1 becomes 9, while masks 0, 2 or 9 pass through unchanged.
    return isPointAction(mask == 1 ? 9 : mask, x, y, w, h);
}

bool BaseInput::isPointAction(int32_t mask, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (cleared()) return false;
    return view()->isPointAction(mask, x, y, w, h);
}

int32_t BaseInput::getPointX() {
    // -1 stands for no point, both for a missing view and for a cleared state.
    return cleared() ? -1 : view()->getCurPointX();
}

int32_t BaseInput::getPointY() {
    return cleared() ? -1 : view()->getCurPointY();
}

void BaseInput::clearState() {
    if (view()) view()->clearState();
}

void BaseInput::clearKeyEvent() {}

void BaseInput::resetPointer() {
    if (view()) view()->resetPoint();
}

int32_t BaseInput::getMouseX() {
    return -1;
}
int32_t BaseInput::getMouseY() {
    return -1;
}
int32_t BaseInput::getMouseWheelPos() {
    return 0;
}

Ref<NSBaseArray> BaseInput::getPointReleasePos() {
    // Always a four-int array, never null; every slot is -1 when there is no view.
    Ref<NSBaseArray> pos = NSBaseArray::initWithInfo(NSBaseArray::Int, 4);
    GameViewInput* v = view();
    if (!v) {
        for (int32_t i = 0; i < 4; ++i)
            pos->setValue(i, -1);
        return pos;
    }
    pos->setValue(0, v->getPointReleasePosX());
    pos->setValue(1, v->getPointReleasePosY());
    pos->setValue(2, v->getTempPointStartPosX());
    pos->setValue(3, v->getTempPointStartPosY());
    // A release is reported once.
    v->setPointReleasePosX(-1);
    v->setPointReleasePosY(-1);
    // The temporary start is kept while a touch is still down (start x not -1) and cleared once it
    // is up, so a drag's start can still be reported until the drag ends.
    if (v->getPointStartPosX() == -1) {
        v->setTempPointStartPosX(-1);
        v->setTempPointStartPosY(-1);
    }
    // The values were read and the release already cleared before this check, so a cleared state
    // still uses up the release while reporting all -1.
    if (v->isClearState()) {
        for (int32_t i = 0; i < 4; ++i)
            pos->setValue(i, -1);
    }
    return pos;
}

// --- Text entry ------------------------------------------------------------------

void BaseInput::showText(const ScriptString* name, const ScriptString* title, const ScriptString* defaultText,
                         int32_t style, int32_t minLength, int32_t maxLength, int32_t limit, bool secret) {
    if (!name) return;
    // operator[] inserts an empty entry for a new name, which the next lines fill.
    std::shared_ptr<TextViewController>& dialog = state().dialogs[name->text()];
    // A name shown before keeps its dialog unchanged: first title, texts and limits.
    if (!dialog)
        dialog = TextViewController::textWithInputInfo(textOf(title), textOf(defaultText), style, minLength,
                                                       maxLength, limit, secret);
    // Without a view, the content scale and orientation keep ScreenInfo's own defaults.
    TextViewController::ScreenInfo screen;
    screen.screenW = SysDef::getScreenW();
    screen.screenH = SysDef::getScreenH();
    if (GameViewInput* v = view()) {
        screen.contentScale = v->getCurContentScaleFactor();
        screen.orientation = v->getScreenOrientation();
    }
    // With the game view in a window, dialogs are shown on the screen over it.
    platform::ui::TextEntryHost& host = textEntryHost();
    BaseView* gameView = BaseView::getInstance();
    // The host goes on screen only once, sized to the game window's frame, and the SDL keyboard is
    // attached to it at that moment; with no view or window both steps are skipped.
    if (!host.isOnScreen() && gameView && gameView->window()) {
        host.showOnScreen(gameView->window()->frame());
        platform::ui::SdlKeyboard::attach(state().host);
    }
    // The dialog receives the shared host pointer that textEntryHost has just ensured.
    dialog->show(state().host, screen);
}

void BaseInput::showText(int32_t mode, const ScriptString* name, const ScriptString* title,
                         const ScriptString* defaultText, int32_t style, int32_t minLength, int32_t maxLength,
                         int32_t limit, bool secret) {
    if (mode == 0) showText(name, title, defaultText, style, minLength, maxLength, limit, secret);
}

Ref<ScriptString> BaseInput::getText(const ScriptString* name) {
    std::shared_ptr<TextViewController> dialog = name ? dialogNamed(name->view()) : nullptr;
    // Always returns a string: an empty one when the name is null or has no dialog.
    return ScriptString::make(dialog ? dialog->getText() : std::u16string());
}

Ref<ScriptString> BaseInput::getText(const ScriptString* name, ScriptString* defaultText) {
    std::shared_ptr<TextViewController> dialog = name ? dialogNamed(name->view()) : nullptr;
    // The default is handed back as the same object, which may be null.
    if (!dialog) return Ref<ScriptString>(defaultText);
    return ScriptString::make(dialog->getText());
}

void BaseInput::clearText(const ScriptString* name) {
    if (!name) return;
    auto found = state().dialogs.find(name->view());
    if (found != state().dialogs.end()) state().dialogs.erase(found);
}

void BaseInput::clearText() {
    state().dialogs.clear();
}

// --- Dispatch --------------------------------------------------------------------

namespace {

// getText with a default: a default that is no string is handed back as it is.
Ref<ScriptObject> getTextOr(const ScriptString* name, ScriptObject* fallback) {
    // When a dialog exists, its text wins whatever the fallback is.
    Ref<ScriptString> text = BaseInput::getText(name, asString(fallback));
    return text ? Ref<ScriptObject>(text) : Ref<ScriptObject>(fallback);
}

}  // namespace

NativeClassBindings BaseInput::nativeBindings() {
    using native::bind;
    using native::overload;
    using Name = const ScriptString*;
    using I = int32_t;
    // The table is static so it outlives the call; overload<...> picks the showText, getText and
    // clearText variants by parameter types, so code 163 gets the variant led by the int mode.
    static const NativeBinding rows[] = {
        bind(151, &setIsNumSoftKey),
        bind(152, &isSingleKeyPressed),
        bind(153, &isSteadyKeyPressed),
        bind(154, &isRepeatedKeyPressed),
        bind(155, &isPointerAction),
        bind(156, &isPointAction),
        bind(157, &getPointX),
        bind(158, &getPointY),
        bind(159, &clearState),
        bind(160, &clearKeyEvent),
        bind(161, &resetPointer),
        bind(162, overload<Name, Name, Name, I, I, I, I, bool>(&showText)),
        bind(163, overload<I, Name, Name, Name, I, I, I, I, bool>(&showText)),
        bind(164, overload<Name>(&getText)),
        bind(165, &getTextOr),
        bind(166, overload<Name>(&clearText)),
        bind(167, overload<>(&clearText)),
        bind(168, &getMouseX),
        bind(169, &getMouseY),
        bind(170, &getMouseWheelPos),
        bind(171, &getPointReleasePos),
    };
    return {rows};
}
