// The script machine with every API class registered and drawing into a fresh test screen,
// for tests that run the resource and drawing API together.
#pragma once

#include <memory>

#include "classes/engine/api/BasePaint.h"
#include "classes/engine/api/BaseRes.h"
#include "classes/engine/res/Png.h"
#include "tests/classes/engine/api/ScriptCallFixture.h"
#include "tests/classes/engine/graphics/GLTestEnvironment.h"

namespace fixtures {

// Starts the machine on the apicalls bundle; the screen's target is current for both classes.
inline std::shared_ptr<Graphics> startApiMachine() {
    ScriptCalls::startMachine();
    BaseRes::reset();
    BasePaint::reset();
    Png::clearAllBufferImages();
    resetScreen();
    std::shared_ptr<Graphics> screen = makeScreenGraphics();
    BaseRes::setGraphics(screen);
    BasePaint::setGraphics(screen);
    return screen;
}

inline void stopApiMachine() {
    BaseRes::reset();
    BasePaint::reset();
    Png::clearAllBufferImages();
    PageRunner::resetMachine();
}

}  // namespace fixtures
