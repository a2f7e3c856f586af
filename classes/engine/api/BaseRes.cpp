#include "classes/engine/api/BaseRes.h"

bool BaseRes::invokeNative(int32_t /*code*/) {
    return false;
}
