#include "classes/engine/api/BaseInput.h"

#include <map>

#include "classes/engine/api/BaseViewInput.h"
#include "classes/engine/api/GameViewInput.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/api/TextViewController.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptString.h"
#include "classes/shell/BaseView.h"
#include "platform/ui/SdlKeyboard.h"
#include "platform/ui/TextEntryHost.h"
#include "platform/ui/Window.h"

namespace {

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
    return view() == nullptr || view()->isClearState();
}

std::u16string textOf(const ScriptString* text) {
    return text ? text->text() : std::u16string();
}

Ref<ScriptString> popString() {
    Ref<ScriptObject> object = PageRunner::popObj();
    return Ref<ScriptString>(asString(object.get()));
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
    if (!state().host) state().host = std::make_shared<platform::ui::TextEntryHost>();
    return *state().host;
}

void BaseInput::setTextEntryHost(std::shared_ptr<platform::ui::TextEntryHost> host) {
    state().host = std::move(host);
}

bool BaseInput::isTextEntryShown() {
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
    return isPointAction(mask == 1 ? 9 : mask, x, y, w, h);
}

bool BaseInput::isPointAction(int32_t mask, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (cleared()) return false;
    return view()->isPointAction(mask, x, y, w, h);
}

int32_t BaseInput::getPointX() {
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
    if (v->getPointStartPosX() == -1) {
        v->setTempPointStartPosX(-1);
        v->setTempPointStartPosY(-1);
    }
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
    std::shared_ptr<TextViewController>& dialog = state().dialogs[name->text()];
    // A name shown before keeps its dialog unchanged: first title, texts and limits.
    if (!dialog)
        dialog = TextViewController::textWithInputInfo(textOf(title), textOf(defaultText), style, minLength,
                                                       maxLength, limit, secret);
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
    if (!host.isOnScreen() && gameView && gameView->window()) {
        host.showOnScreen(gameView->window()->frame());
        platform::ui::SdlKeyboard::attach(state().host);
    }
    dialog->show(state().host, screen);
}

void BaseInput::showText(int32_t mode, const ScriptString* name, const ScriptString* title,
                         const ScriptString* defaultText, int32_t style, int32_t minLength, int32_t maxLength,
                         int32_t limit, bool secret) {
    if (mode == 0) showText(name, title, defaultText, style, minLength, maxLength, limit, secret);
}

Ref<ScriptString> BaseInput::getText(const ScriptString* name) {
    std::shared_ptr<TextViewController> dialog = name ? dialogNamed(name->view()) : nullptr;
    return ScriptString::make(dialog ? dialog->getText() : std::u16string());
}

Ref<ScriptString> BaseInput::getText(const ScriptString* name, ScriptString* defaultText) {
    std::shared_ptr<TextViewController> dialog = name ? dialogNamed(name->view()) : nullptr;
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

bool BaseInput::invokeNative(int32_t code) {
    using P = PageRunner;
    switch (code) {
        case 151:
            setIsNumSoftKey(P::popInt() != 0);
            return true;
        case 152:
        case 153:
        case 154: {
            int32_t key = P::popInt();
            bool pressed = code == 152   ? isSingleKeyPressed(key)
                           : code == 153 ? isSteadyKeyPressed(key)
                                         : isRepeatedKeyPressed(key);
            P::pushInt(pressed ? 1 : 0);
            return true;
        }
        case 155:
        case 156: {
            int32_t h = P::popInt(), w = P::popInt(), y = P::popInt(), x = P::popInt(), mask = P::popInt();
            bool hit = code == 155 ? isPointerAction(mask, x, y, w, h) : isPointAction(mask, x, y, w, h);
            P::pushInt(hit ? 1 : 0);
            return true;
        }
        case 157:
            P::pushInt(getPointX());
            return true;
        case 158:
            P::pushInt(getPointY());
            return true;
        case 159:
            clearState();
            return true;
        case 160:
            clearKeyEvent();
            return true;
        case 161:
            resetPointer();
            return true;
        case 162:
        case 163: {
            bool secret = P::popInt() != 0;
            int32_t limit = P::popInt(), maxLength = P::popInt(), minLength = P::popInt(),
                    style = P::popInt();
            Ref<ScriptString> defaultText = popString(), title = popString(), name = popString();
            if (code == 162) {
                showText(name.get(), title.get(), defaultText.get(), style, minLength, maxLength, limit,
                         secret);
            } else {
                int32_t mode = P::popInt();
                showText(mode, name.get(), title.get(), defaultText.get(), style, minLength, maxLength, limit,
                         secret);
            }
            return true;
        }
        case 164: {
            Ref<ScriptString> name = popString();
            P::push(getText(name.get()).get());
            return true;
        }
        case 165: {
            Ref<ScriptObject> fallback = P::popObj();
            Ref<ScriptString> name = popString();
            Ref<ScriptString> text = getText(name.get(), asString(fallback.get()));
            P::push(text ? static_cast<ScriptObject*>(text.get()) : fallback.get());
            return true;
        }
        case 166: {
            Ref<ScriptString> name = popString();
            clearText(name.get());
            return true;
        }
        case 167:
            clearText();
            return true;
        case 168:
            P::pushInt(getMouseX());
            return true;
        case 169:
            P::pushInt(getMouseY());
            return true;
        case 170:
            P::pushInt(getMouseWheelPos());
            return true;
        case 171:
            P::push(getPointReleasePos().get());
            return true;
        default:
            return false;
    }
}
