// BaseRes: the script API class for resources, sprites, maps and sound (codes 351-450).
//
// invokeNative is the native dispatch's entry point: it pops the arguments of the
// method with that code, calls the operation and pushes the result. Operations are
// added as their features are built; a code not built yet answers false and pops
// nothing.
#pragma once

#include <cstdint>
#include <memory>

class Graphics;

class BaseRes {
  public:
    static bool invokeNative(int32_t code);

    // The drawing target resources, sprites and maps draw into. The game view sets it at
    // start; BasePaint's setCurGraphics and resetCurGraphics keep it on BasePaint's target.
    static void setGraphics(std::shared_ptr<Graphics> g);
    static const std::shared_ptr<Graphics>& getGraphics();
};
