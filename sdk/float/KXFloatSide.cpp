#include "sdk/float/KXFloatSide.h"

#include "sdk/core/VIDuvuVezHooks.h"

namespace KXFloatSide {

void install(VIDuvuVezHooks& hooks) {
    (void)hooks;
}

}  // namespace KXFloatSide
