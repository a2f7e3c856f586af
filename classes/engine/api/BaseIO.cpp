/*
 * Returns an empty table, so no BaseIO code is bound to a function here.
 */
#include "classes/engine/api/BaseIO.h"

#include "classes/engine/vm/NativeBindings.h"

NativeClassBindings BaseIO::nativeBindings() {
    return {};
}
