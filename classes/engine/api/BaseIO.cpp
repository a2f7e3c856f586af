#include "classes/engine/api/BaseIO.h"

bool BaseIO::invokeNative(int32_t /*code*/) {
    return false;
}
