#include "classes/engine/api/BaseIO.h"

#include "classes/engine/vm/NativeBindings.h"

NativeClassBindings BaseIO::nativeBindings() {
    using native::bind;
    using native::overload;
    using Name = ScriptString*;
    static const NativeBinding rows[] = {
        bind(201, overload<Name, Name>(&openDis)),
        bind(202, overload<NSBaseArray*, Name>(&openDis)),
        bind(203, &openDos),
        bind(204, &readByte),
        bind(205, &readShort),
        bind(206, &readInt),
        bind(207, &readLong),
        bind(208, &readBoolean),
        bind(209, &readUTF),
        bind(210, &readByteArray),
        bind(211, &dis2ByteArray),
        bind(212, &writeByte),
        bind(213, &writeShort),
        bind(214, &writeInt),
        bind(215, &writeLong),
        bind(216, &writeBoolean),
        bind(217, &writeByteArray),
        bind(218, &writeUTF),
        bind(219, &dos2DataArray),
        bind(220, &closeDis),
        bind(221, &closeDos),
        bind(222, &openHttp),
        bind(223, &httpConfig),
        bind(224, &setHttpConnStyle),
        bind(225, &getHttpConnStyle),
        bind(226, &checkRespData),
        bind(227, &pollRespData),
        bind(228, &closeHttp),
        bind(229, &isRmsExist),
        bind(230, &openRms),
        bind(231, &isRecordExist),
        bind(232, &deleteRms),
        bind(233, &closeRms),
        bind(234, &clearRecord),
        bind(235, &setRecord),
        bind(236, &getRecord),
        bind(237, &isLocalExit),
    };
    return {rows};
}
