// BaseExt: the script API class for device questions and the record-store file name (codes 101-150).
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h). A code not bound yet reports that it
// is not built and pops nothing.
#pragma once

#include <cstdint>

#include "classes/engine/vm/ScriptObject.h"

struct NativeClassBindings;
class ScriptString;

class BaseExt {
  public:
    static NativeClassBindings nativeBindings();

    // --- operations (BaseExtDevice.cpp) ----------------------------------------------
    static constexpr int32_t kPlatformCode = 2;

    // The code of this platform (2).
    static int32_t getCurPatForm();
    // The record store's database file name for later opens (Rms.h); null is ignored.
    static void setRmsSQLBaseFileName(ScriptString* fileName);
    // The empty string: there is no IMEI to give.
    static Ref<ScriptString> getIMEI();
    // The device's hardware address as 12 upper-case hex digits (NetworkIdentity.h), or null.
    static Ref<ScriptString> getMacId();
    // The bundle's "CFBundleIdentifier" from its Info.plist, or null.
    static Ref<ScriptString> getBundleIdentifier();
    // The push token as lower-case hex, or null before registration succeeded.
    static Ref<ScriptString> getDeviceToken();
    static void setDeviceType(int32_t type);                       // nothing
    static Ref<ScriptString> getResLoadState(ScriptString* name);  // null
};
