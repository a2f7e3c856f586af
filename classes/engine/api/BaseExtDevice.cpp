// BaseExt's device questions.

#include "classes/engine/api/BaseExt.h"
#include "classes/engine/api/Rms.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/ScriptString.h"
#include "classes/shell/BaseView.h"
#include "platform/device/BundleInfo.h"
#include "platform/device/NetworkIdentity.h"
#include "platform/foundation/Console.h"

int32_t BaseExt::getCurPatForm() {
    return kPlatformCode;
}

// A null name leaves the record-store base name as it was; otherwise its UTF-8 text goes to Rms.
void BaseExt::setRmsSQLBaseFileName(ScriptString* fileName) {
    if (fileName) Rms::setRmsSQLBaseFileName(fileName->utf8());
}

Ref<ScriptString> BaseExt::getIMEI() {
    // Answers an empty string for every call, never null.
    return ScriptString::make(u"");
}

Ref<ScriptString> BaseExt::getMacId() {
    const std::optional<platform::NetworkIdentity::Address> address =
        platform::NetworkIdentity::deviceAddress();
    // Without a device network address, the script gets null rather than an empty string, and the
    // error is logged first.
    if (!address) {
        // The message as the game has always logged it, "/n" included.
        platform::Console::log("Error: if_nametoindex error/n");
        return nullptr;
    }
    return ScriptString::fromUtf8(platform::NetworkIdentity::addressText(*address, ""));
}

Ref<ScriptString> BaseExt::getBundleIdentifier() {
    std::optional<std::string> identifier =
        platform::BundleInfo::stringValue(OrvelAPI::bundleRoot(), "CFBundleIdentifier");
    // Null when the bundle's info has no CFBundleIdentifier value.
    return identifier ? ScriptString::fromUtf8(*identifier) : nullptr;
}

Ref<ScriptString> BaseExt::getDeviceToken() {
    const std::string& token = BaseView::getNoticeficationDeviceToken();
    // An empty stored token is handed to the script as null, not as an empty string.
    return token.empty() ? nullptr : ScriptString::fromUtf8(token);
}

// The type argument is ignored and nothing is stored.
void BaseExt::setDeviceType(int32_t /*type*/) {}

Ref<ScriptString> BaseExt::getResLoadState(ScriptString* /*name*/) {
    // Answers null for every name.
    return nullptr;
}
