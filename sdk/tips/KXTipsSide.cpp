#include "sdk/tips/KXTipsSide.h"

#include "sdk/core/VIDuvuVezHooks.h"

namespace KXTipsSide {

void install(VIDuvuVezHooks& hooks) {
    (void)hooks;
}

}  // namespace KXTipsSide
