/*
 * Returns an empty table, so no BaseExt code is bound to a function here.
 */
#include "classes/engine/api/BaseExt.h"

#include "classes/engine/vm/NativeBindings.h"

NativeClassBindings BaseExt::nativeBindings() {
    return {};
}
