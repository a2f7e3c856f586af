/*
 * Wires the script API into the engine. scriptApiBindings collects the native bindings of ten API
 * classes, and registerScriptApi installs them through NativeBindings. It then gives the page
 * runner its ext method interface and hooks two BaseView events. The engine-start hook hands the
 * screen graphics and the font to the resource, paint and ext API classes. The frame-start hook
 * opens any sound device the sound manager has left waiting.
 */
#include "classes/engine/api/ScriptApi.h"

#include <memory>

#include "classes/engine/api/AppstoreAPI.h"
#include "classes/engine/api/BaseExt.h"
#include "classes/engine/api/BaseIO.h"
#include "classes/engine/api/BaseInput.h"
#include "classes/engine/api/BaseMath.h"
#include "classes/engine/api/BasePaint.h"
#include "classes/engine/api/BaseRes.h"
#include "classes/engine/api/BaseUtil.h"
#include "classes/engine/api/ExtAPI.h"
#include "classes/engine/api/SoundManager.h"
#include "classes/engine/vm/ExtMethods.h"
#include "classes/engine/vm/NativeBindings.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/sdkbridge/KxIOSAPI.h"
#include "classes/shell/BaseView.h"
#include "platform/net/HttpClient.h"
#include "platform/store/Store.h"

std::vector<NativeClassBindings> scriptApiBindings() {
    return {BaseExt::nativeBindings(),   BaseInput::nativeBindings(),   BaseIO::nativeBindings(),
            BasePaint::nativeBindings(), BaseMath::nativeBindings(),    BaseRes::nativeBindings(),
            BaseUtil::nativeBindings(),  AppstoreAPI::nativeBindings(), ExtAPI::nativeBindings(),
            KxIOSAPI::nativeBindings()};
}

void registerScriptApi() {
    NativeBindings::install(scriptApiBindings());
    // The page runner receives a fresh ExtMethods object, held by shared_ptr.
    PageRunner::setExtMethodInterface(std::make_shared<ExtMethods>());
    BaseView::setEngineStartListener(
        [](const std::shared_ptr<Graphics>& screen, const std::shared_ptr<Font>& font) {
            // Each class keeps its own graphics or font reference, and all of them receive the
            // same screen and font from this one start event.
            BaseRes::setGraphics(screen);
            BasePaint::setGraphics(screen);
            BasePaint::setFont(font);
            ExtAPI::setFont(font);
        });
    // Runs as each frame begins, so a device that SoundManager::engine created but deferred opens
    // at the start of the next frame.
    BaseView::setFrameStartListener([] { SoundManager::openWaitingDevice(); });
    // The store answers on the main run loop, where the purchase API and the script run.
    platform::Store::defaultStore()->setPostToMain(platform::HttpClient::mainRunLoopPoster());
}
