#include "classes/engine/api/AppstoreAPI.h"

bool AppstoreAPI::invokeNative(int32_t /*code*/, const NativeArgs& /*params*/, NativeValue& /*result*/) {
    return false;
}
