#include "classes/engine/api/BaseInput.h"

bool BaseInput::invokeNative(int32_t /*code*/) {
    return false;
}
