#include "classes/engine/api/BaseMath.h"

#include "classes/engine/vm/NativeBindings.h"

NativeClassBindings BaseMath::nativeBindings() {
    using native::bind;
    static const NativeBinding rows[] = {
        bind(301, &abs),
        bind(302, &max),
        bind(303, &min),
        bind(304, &pow),
        bind(305, &getRandam),
        bind(306, &isContainsByte),
        bind(307, &isContainsShort),
        bind(308, &isContainsInt),
        bind(309, &isContainsLong),
    };
    return {rows};
}
