#include "sdk/uipackage/KXUiPackageSide.h"

#include "sdk/core/VIDuvuVezHooks.h"

namespace KXUiPackageSide {

void install(VIDuvuVezHooks& hooks) {
    (void)hooks;
}

}  // namespace KXUiPackageSide
