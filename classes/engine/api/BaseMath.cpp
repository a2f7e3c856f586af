#include "classes/engine/api/BaseMath.h"

bool BaseMath::invokeNative(int32_t /*code*/) {
    return false;
}
