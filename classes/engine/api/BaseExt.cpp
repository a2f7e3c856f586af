#include "classes/engine/api/BaseExt.h"

#include "classes/engine/vm/NativeBindings.h"

NativeClassBindings BaseExt::nativeBindings() {
    using native::bind;
    static const NativeBinding rows[] = {
        bind(101, &getCurPatForm), bind(102, &setRmsSQLBaseFileName), bind(103, &getIMEI),
        bind(104, &getMacId),      bind(105, &getBundleIdentifier),   bind(106, &getDeviceToken),
        bind(107, &setDeviceType), bind(108, &getResLoadState),
    };
    return {rows};
}
