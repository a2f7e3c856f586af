/*
 * Finds the packaged file in the bundle directory, reads and parses it once under a mutex into a
 * shared immutable list, and answers lookups from that snapshot. The channel id is stored in user
 * defaults after its first packaged read, and the file's MD5 is compared with a stored digest to
 * tell whether the file changed.
 */
#include "sdk/core/KXPackParamsController.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Utf16.h"
#include "sdk/core/KXBase64.h"
#include "sdk/core/KXMD5Util.h"
#include "sdk/core/KXR7Util.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/SdkBundle.h"

namespace {

std::filesystem::path packFile() {
    const std::filesystem::path bundle = sdk::bundleDirectory();
    // Without a bundle directory the path stays empty, which params() and packFileMd5() treat as
    // no file.
    return bundle.empty() ? std::filesystem::path() : bundle / KXPackParamsController::kFileName;
}

std::mutex& paramsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const KXPackParamsController::Params>& paramsSlot() {
    static auto* slot = new std::shared_ptr<const KXPackParamsController::Params>;  // process lifetime
    return *slot;
}

std::shared_ptr<const KXPackParamsController::Params> params() {
    std::lock_guard lock(paramsMutex());
    auto& slot = paramsSlot();
    // Only the first caller parses; later callers, under the same lock, get the published list.
    // Without a file path the text stays empty, and the empty list is kept for good rather than
    // retried.
    if (!slot) {
        std::string text;
        const std::filesystem::path file = packFile();
        platform::FileProblem problem;
        if (!file.empty()) platform::readWholeFile(file, platform::FileKind::description, text, problem);
        slot = std::make_shared<const KXPackParamsController::Params>(KXPackParamsController::parse(text));
    }
    return slot;
}

}  // namespace

KXPackParamsController::Params KXPackParamsController::parse(std::string_view text) {
    Params parsed;
    std::unordered_map<std::string, size_t> places;  // each key's index in parsed
    size_t start = 0;
    // Using <= lets a last line without a trailing newline be read; empty input runs once on an
    // empty line and stops.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const std::optional<platform::Bytes> plain = KXR7Util::R7DecodeLocal(KXBase64::dataFromBase64String(line));
        if (!plain) continue;
        const std::string pair(plain->begin(), plain->end());
        // Text in another encoding (a GBK channel id) would reach request bodies, which are UTF-8.
        if (!platform::isUtf8(pair)) continue;
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || pair.find('=', equals + 1) != std::string::npos) continue;
        // "=v" splits into an empty key and v: two parts, kept as they are.
        std::string key = pair.substr(0, equals);
        std::string value = pair.substr(equals + 1);
        // A repeated key keeps its first place and takes the later line's value.
        const auto [at, added] = places.try_emplace(key, parsed.size());
        if (added)
            parsed.emplace_back(std::move(key), std::move(value));
        else
            parsed[at->second].second = std::move(value);
    }
    return parsed;
}

std::optional<std::string> KXPackParamsController::getPackParamWithKey(std::string_view key) {
    // The shared_ptr copy from params() keeps the list alive for the whole scan; names are unique
    // after parse, so the first match is the only one.
    for (const auto& [name, value] : *params())
        if (name == key) return value;
    return std::nullopt;
}

KXPackParamsController::Params KXPackParamsController::getPackParamsWithKeyPrefix(std::string_view prefix) {
    Params found;
    if (prefix.empty()) return found;
    for (const auto& [name, value] : *params())
        if (name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
            found.emplace_back(name.substr(prefix.size()), value);
    return found;
}

std::string KXPackParamsController::getPackChannelId() {
    if (std::optional<std::string> stored = KXUserDefaultUtil::stringForKey(kChannelIdKey); stored && !stored->empty())
        return *stored;
    const std::optional<std::string> packaged = getPackParamWithKey("channelId");
    if (!packaged || packaged->empty()) return kDefaultChannelId;
    // A non-empty packaged id is stored once, so later calls return the stored value even if the
    // file changes.
    KXUserDefaultUtil::setObject(*packaged, kChannelIdKey);
    return *packaged;
}

std::string KXPackParamsController::packFileMd5() {
    const std::filesystem::path file = packFile();
    if (file.empty()) return {};
    return KXMD5Util::fileMD5(file).value_or(std::string());
}

bool KXPackParamsController::isPackFileUpdate() {
    const std::optional<std::string> reported = KXUserDefaultUtil::stringForKey(kConfigFileMd5Key);
    // An absent or empty stored digest counts as changed, as does any mismatch, including the
    // empty digest of an unreadable file.
    return !reported || reported->empty() || *reported != packFileMd5();
}

void KXPackParamsController::resetForTesting() {
    std::lock_guard lock(paramsMutex());
    paramsSlot().reset();
}
