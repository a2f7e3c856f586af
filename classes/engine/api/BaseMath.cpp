#include "classes/engine/api/BaseMath.h"

#include "classes/engine/vm/NativeBindings.h"

NativeClassBindings BaseMath::nativeBindings() {
    return {};
}
