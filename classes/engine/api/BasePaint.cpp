#include "classes/engine/api/BasePaint.h"

bool BasePaint::invokeNative(int32_t /*code*/) {
    return false;
}
