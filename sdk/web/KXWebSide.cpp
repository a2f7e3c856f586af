#include "sdk/web/KXWebSide.h"

#include "sdk/core/VIDuvuVezHooks.h"

namespace KXWebSide {

void install(VIDuvuVezHooks& hooks) {
    (void)hooks;
}

}  // namespace KXWebSide
