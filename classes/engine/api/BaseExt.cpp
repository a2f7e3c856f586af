#include "classes/engine/api/BaseExt.h"

bool BaseExt::invokeNative(int32_t /*code*/) {
    return false;
}
