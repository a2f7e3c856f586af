/*
 * Keeps one process-wide entry point per API class, indexed by the enum value, and a separate
 * AppstoreAPI entry; the setters overwrite the same static slots the getters read.
 */
#include "classes/engine/vm/NativeApi.h"

namespace {
NativeStackEntry entries[static_cast<int>(NativeApiClass::Count)] = {};
NativeArrayEntry appstore = nullptr;
}  // namespace

void NativeApi::setEntry(NativeApiClass apiClass, NativeStackEntry entry) {
    // Count is not a slot: setting it is ignored, and reading it gives nullptr.
    if (apiClass != NativeApiClass::Count) entries[static_cast<int>(apiClass)] = entry;
}

NativeStackEntry NativeApi::entry(NativeApiClass apiClass) {
    return apiClass == NativeApiClass::Count ? nullptr : entries[static_cast<int>(apiClass)];
}

void NativeApi::setAppstoreEntry(NativeArrayEntry entry) {
    appstore = entry;
}

NativeArrayEntry NativeApi::appstoreEntry() {
    return appstore;
}

NativeApiClass NativeApi::classOf(int32_t code) {
    if (code >= 101 && code <= 150) return NativeApiClass::BaseExt;
    if (code >= 151 && code <= 200) return NativeApiClass::BaseInput;
    if (code >= 201 && code <= 250) return NativeApiClass::BaseIO;
    if (code >= 251 && code <= 300) return NativeApiClass::BasePaint;
    if (code >= 301 && code <= 350) return NativeApiClass::BaseMath;
    if (code >= 351 && code <= 450) return NativeApiClass::BaseRes;
    // Codes 451-460 and anything above 550 fall through to Count, e.g. 455.
    if (code >= 461 && code <= 550) return NativeApiClass::BaseUtil;
    return NativeApiClass::Count;
}
