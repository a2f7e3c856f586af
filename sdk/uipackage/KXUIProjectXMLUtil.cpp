/*
 * Reads the bundle's UI package description for the device orientation, parses it, and answers
 * lookups from it: the default project and its pack time, the project and node rows stored at
 * first installation, the start page of an api name, and the name behind a page address. The
 * parsed description and three address-to-name maps live in one process-wide Kept record behind a
 * mutex. keptOrMake builds a missing value outside the lock and publishes the first one built, so
 * concurrent first callers may each read the file but all end up with the same object.
 * getEntryUrlByApiName feeds entryPageMap, whose maps feed the suffix matching in
 * businessNameOfURL. readDefaultXml, defaultEntryNotNilNodesArray and the map builders read the
 * file anew instead of using the kept description.
 */
#include "sdk/uipackage/KXUIProjectXMLUtil.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/foundation/RegularFile.h"
#include "platform/foundation/SafeNames.h"
#include "platform/net/PercentEncoding.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/uipackage/KXUiInitController.h"
#include "sdk/uipackage/KXUiNodeDao.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/web/KXClientApiDynamicURLUtil.h"
#include "sdk/web/KXUiPaths.h"

namespace {

constexpr const char* kUIProjectXMLUtilName = "KXUIProjectXMLUtil";

using Description = KXUIProjectXMLUtil::Description;
using UrlNameMap = KXUIProjectXMLUtil::UrlNameMap;

// What is kept for the process; each slot is published whole under the lock.
struct Kept {
    // Guards all four slots; it is held only to read or publish a pointer, never while a file is
    // read or a map is built.
    std::mutex mutex;
    Description description;
    // Null until first built: client api urls given verbatim, client api start pages, and node
    // start pages, each keyed by address.
    std::shared_ptr<const UrlNameMap> forUrl, clientApi, node;
};

Kept& kept() {
    // Allocated once and never deleted, so no destructor runs and the record stays usable while
    // other static objects are destroyed.
    static auto* slots = new Kept;  // used until the process ends
    return *slots;
}

// The slot's value, made by make() outside the lock when empty; the first one published wins.
template <class T, class Make>
std::shared_ptr<const T> keptOrMake(std::shared_ptr<const T> Kept::*slot, Make make) {
    Kept& k = kept();
    {
        std::lock_guard lock(k.mutex);
        if (k.*slot) return k.*slot;
    }
    // Built without the lock so a slow file read does not block readers of other slots; two
    // threads may both build here.
    std::shared_ptr<const T> made = make();
    // A failed build publishes nothing, so the next call tries again.
    if (!made) return nullptr;
    std::lock_guard lock(k.mutex);
    // If another thread published meanwhile, its value stays and this one is dropped.
    if (!(k.*slot)) k.*slot = std::move(made);
    return k.*slot;
}

// An absent text never matches, not even an empty value.
bool equals(const KXUiProjectDescription::Text& text, std::string_view value) {
    return text && *text == value;
}

bool nonEmpty(const KXUiProjectDescription::Text& text) {
    return text && !text->empty();
}

// Linear scan keeps the first position of an address but its last name; e.g. putting (a, x) then
// (a, y) leaves the single pair (a, y).
void put(UrlNameMap& map, std::string url, std::string name) {
    for (auto& [key, value] : map) {
        if (key == url) {
            value = std::move(name);
            return;
        }
    }
    map.emplace_back(std::move(url), std::move(name));
}

// "+" as a space, then "%XX" escapes as bytes; a malformed escape stays as it is. ("+" is no
// hexadecimal digit, so it is never part of an escape: spacing first decodes the same.)
std::string formDecoded(std::string_view text) {
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    // E.g. "a+b%41%zz" becomes "a bA%zz": the plus turns into a space, %41 is decoded and the
    // malformed %zz is kept.
    return *platform::percentDecode(spaced, platform::BadEscape::keep);
}

std::string localPagePath(std::string_view relative) {
    // E.g. "main/home/index.html" becomes the Documents path of "kxgame/ui/main/home/index.html".
    return KXUiPaths::documentsFilePath(std::string("kxgame/ui/") + std::string(relative)).string();
}

// The full local path of each named page's start page -> its name, from the file read anew.
template <class Names>
std::shared_ptr<const UrlNameMap> entryPageMap(Names names) {
    const Description description = KXUIProjectXMLUtil::readDefaultXml();
    if (!description) return nullptr;
    auto map = std::make_shared<UrlNameMap>();
    // names picks the candidate names; each goes through getEntryUrlByApiName, and each non-empty
    // result, a project path or a dynamic address alike, is put under the kxgame/ui folder as if
    // it were a relative path.
    for (const std::string& name : names(*description)) {
        if (const std::optional<std::string> page = KXUIProjectXMLUtil::getEntryUrlByApiName(name); page && !page->empty())
            put(*map, localPagePath(*page), name);
    }
    return map;
}

// A node's name is one plain path component and its entry (before any query or fragment) a
// plain relative path inside the node's folder; an empty entry counts too.
bool isPlainNode(const KXUiProjectDescription::Text& name, const KXUiProjectDescription::Text& entry) {
    if (!name || !platform::isSafeComponent(*name)) return false;
    if (!entry || entry->empty()) return true;
    // The query or fragment is cut before the path check: "index.html?x=1#top" checks
    // "index.html"; with neither, npos keeps the whole entry.
    const std::string_view path = std::string_view(*entry).substr(0, entry->find_first_of("?#"));
    return platform::isSafeRelativePath(path);
}

}  // namespace

Description KXUIProjectXMLUtil::readDefaultXml() {
    const auto started = std::chrono::steady_clock::now();
    // Orientation 1 picks the landscape file; any other value picks portrait.
    const char* name = VIDuvuVez::defaultSDK().orientation() == 1 ? "init_uiproj_landscape" : "init_uiproj_portrait";
    const std::filesystem::path path = KXUiPaths::bundleResourcePath(std::string(name) + ".xml");
    KXLogController::updateLog(kUIProjectXMLUtilName, "readDefaultXml",
                               "加载资源配置文件，asset path=" + path.string());
    std::string text;
    std::string error;
    platform::FileProblem unreadable;
    Description description;
    if (!platform::readWholeFile(path, platform::FileKind::description, text, unreadable)) {
        // A missing file returns null at once, skipping the error and timing logs below; other
        // read failures fall through with their reason.
        if (unreadable.missing) {
            KXLogController::updateLog(kUIProjectXMLUtilName, "readDefaultXml", "错误：资源配置文件不存在");
            return nullptr;
        }
        error = unreadable.about(path);
    } else {
        // A parse failure leaves the description null, with the parser's reason in error.
        if (std::optional<KXUiProjectDescription> parsed = KXUiProjectDescription::parse(text, &error))
            description = std::make_shared<const KXUiProjectDescription>(std::move(*parsed));
    }
    if (!description) KXLogController::updateLog(kUIProjectXMLUtilName, "readDefaultXml", "加载资源配置文件错误：" + error);
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    KXLogController::debugLog(kUIProjectXMLUtilName, "readDefaultXml", "读取UI资源XML配置文件,耗时：" + std::to_string(spent.count()));
    return description;
}

Description KXUIProjectXMLUtil::getXMLDocument() {
    // A null read is not kept, so every call retries until one succeeds; a success lasts until
    // resetForTesting.
    return keptOrMake(&Kept::description, [] { return readDefaultXml(); });
}

std::optional<std::string> KXUIProjectXMLUtil::getDefaultProjectName() {
    const Description description = getXMLDocument();
    if (!description || description->projects.empty()) return std::nullopt;
    const KXUiProjectDescription::Text& name = description->projects.front().nbr;
    // Only the first project counts, and only when its name is a single plain path component,
    // since it becomes a folder name.
    if (!name || !platform::isSafeComponent(*name)) return std::nullopt;
    return name;
}

std::optional<std::string> KXUIProjectXMLUtil::packTimeInXMLDocument() {
    const Description description = getXMLDocument();
    if (!description || description->projects.empty()) return std::nullopt;
    // The first project's pack time, which may itself be absent.
    return description->projects.front().packTime;
}

bool KXUIProjectXMLUtil::readDefaultXmlAndSaveToDb() {
    const Description description = getXMLDocument();
    if (!description) return false;
    std::unique_ptr<KXUiProjectDao> projects = KXUiProjectDao::uiProjectDao();
    bool inserted = false;
    std::string lastName;
    for (const KXUiProjectDescription::Project& project : description->projects) {
        // Only projects whose enable text is exactly "true" are tried.
        if (!equals(project.enable, "true")) continue;
        const KXUiProjectModel model(project.nbr.value_or(""), 1, 0);
        // Remembered for the failure log below even when the name is then skipped.
        lastName = model.name;
        // The name is the project's folder: one that is not a plain name is never stored.
        if (!platform::isSafeComponent(model.name)) continue;
        // The table is emptied before each attempt and the loop stops at the first successful
        // insert, so at most one project row remains.
        projects->clearTableData();
        KXLogController::debugLog(kUIProjectXMLUtilName, "readDefaultXmlAndSaveToDb", "插入的项目内容：" + model.description());
        if (projects->addUiProject(model)) {
            inserted = true;
            break;
        }
    }
    // An id of 0 marks failure: nothing was inserted, or no id was read back.
    const int32_t projectId = inserted ? projects->getLastUiProjectId() : 0;
    if (projectId == 0) {
        KXLogController::updateLog(kUIProjectXMLUtilName, "readDefaultXmlAndSaveToDb", "插入默认项目失败，项目名:" + lastName);
        return false;
    }
    std::unique_ptr<KXUiNodeDao> nodes = KXUiNodeDao::uiNodeDao();
    // Old nodes are cleared even when every node is skipped below; records may then be empty.
    nodes->clearTableData();
    std::vector<KXUiNodeModel> records;
    for (const KXUiProjectDescription::Node& node : description->nodes) {
        // A node's name is a folder and its entry a path in it: others are not stored.
        if (!isPlainNode(node.nbr, node.entry)) continue;
        records.emplace_back(projectId, node.nbr.value_or(""), 1, node.entry.value_or(""), node.ver.value_or(""));
        KXLogController::debugLog(kUIProjectXMLUtilName, "readDefaultXmlAndSaveToDb", "插入的节点：" + records.back().description());
    }
    if (!nodes->addUiNodes(records)) {
        // Removes the project row inserted above, so a false result leaves no project stored.
        projects->deleteProjectById(projectId);
        KXLogController::updateLog(kUIProjectXMLUtilName, "readDefaultXmlAndSaveToDb", "插入默认项目节点失败");
        return false;
    }
    return true;
}

std::optional<std::vector<std::string>> KXUIProjectXMLUtil::defaultEntryNotNilNodesArray() {
    const Description description = readDefaultXml();
    if (!description) return std::nullopt;
    std::vector<std::string> names;
    for (const KXUiProjectDescription::Node& node : description->nodes) {
        // A node with an entry but no name contributes an empty string.
        if (nonEmpty(node.entry)) names.push_back(node.nbr.value_or(""));
    }
    return names;
}

std::optional<std::string> KXUIProjectXMLUtil::getEntryUrlByApiName(std::string_view apiName) {
    // A non-empty dynamic address wins over everything in the description.
    std::optional<std::string> dynamic = KXClientApiDynamicURLUtil::clientApiURLWithBusinessName(apiName);
    if (dynamic && !dynamic->empty()) return dynamic;
    const Description description = getXMLDocument();
    if (!description) return dynamic;
    for (const KXUiProjectDescription::ClientApiForUrl& api : description->clientApisForUrl) {
        // An explicit url for this api is returned verbatim, even an empty one, before any project
        // path is built.
        if (equals(api.apiName, apiName) && api.url) return api.url;
    }
    KXUiProjectDescription::Text hash, nodeName;
    // The first matching client api supplies the hash suffix and the node holding its page.
    for (const KXUiProjectDescription::ClientApi& api : description->clientApis) {
        if (equals(api.apiName, apiName)) {
            hash = api.hash;
            nodeName = api.entryNodeNbr;
            break;
        }
    }
    KXUiProjectDescription::Text project, entry;
    // Once installed, the project and entry come from the database's valid project and node rows;
    // before that, from the description's first project and its nodes.
    if (KXUiInitController::isInit()) {
        const std::optional<KXUiProjectModel> valid = KXUiProjectDao::uiProjectDao()->getValidUiProject();
        if (valid && valid->projectId >= 1) {
            if (platform::isSafeComponent(valid->name)) project = valid->name;
            // Without a client api the name itself is taken as the node name.
            if (!nodeName) nodeName = std::string(apiName);
            const std::optional<KXUiNodeModel> row =
                KXUiNodeDao::uiNodeDao()->getIsValidUiNodesByProjectId(valid->projectId, *nodeName);
            if (row && !row->entry.empty()) entry = row->entry;
        }
    } else {
        project = getDefaultProjectName();
        for (const KXUiProjectDescription::Node& node : description->nodes) {
            if (nodeName ? equals(node.nbr, *nodeName) : equals(node.nbr, apiName)) {
                entry = node.entry;
                if (!nodeName) nodeName = std::string(apiName);
                break;
            }
        }
    }
    // An empty entry names the node's folder, not a page: it counts as none. The names and
    // the entry become a path: only plain ones do (the project's name is checked above).
    if (nonEmpty(project) && nonEmpty(entry) && isPlainNode(nodeName, entry))
        return *project + "/" + *nodeName + "/" + *entry + hash.value_or("");
    // Otherwise the dynamic result is returned, which may be nullopt or empty.
    return dynamic;
}

std::shared_ptr<const UrlNameMap> KXUIProjectXMLUtil::getURLToClientApiForUrlDict() {
    // Reads the file anew; only entries with both a url and an api name are kept, keyed by the url
    // as written.
    return keptOrMake(&Kept::forUrl, []() -> std::shared_ptr<const UrlNameMap> {
        const Description description = readDefaultXml();
        if (!description) return nullptr;
        auto map = std::make_shared<UrlNameMap>();
        for (const KXUiProjectDescription::ClientApiForUrl& api : description->clientApisForUrl) {
            if (api.url && api.apiName) put(*map, *api.url, *api.apiName);
        }
        return map;
    });
}

std::shared_ptr<const UrlNameMap> KXUIProjectXMLUtil::getURLToClientApiDict() {
    return keptOrMake(&Kept::clientApi, [] {
        return entryPageMap([](const KXUiProjectDescription& description) {
            std::vector<std::string> names;
            for (const KXUiProjectDescription::ClientApi& api : description.clientApis) {
                if (nonEmpty(api.apiName)) names.push_back(*api.apiName);
            }
            return names;
        });
    });
}

std::shared_ptr<const UrlNameMap> KXUIProjectXMLUtil::getURLToNodeDict() {
    return keptOrMake(&Kept::node, [] {
        return entryPageMap([](const KXUiProjectDescription& description) {
            std::vector<std::string> names;
            for (const KXUiProjectDescription::Node& node : description.nodes) {
                if (nonEmpty(node.nbr)) names.push_back(*node.nbr);
            }
            return names;
        });
    });
}

std::optional<std::string> KXUIProjectXMLUtil::businessNameOfURL(std::string_view url) {
    // Without a readable description no name is given, not even from dynamic addresses.
    if (!getXMLDocument()) return std::nullopt;
    const std::string decoded = formDecoded(url);
    // Every lookup uses the form-decoded address; dynamic addresses are asked first.
    if (std::optional<std::string> name = KXClientApiDynamicURLUtil::businessNameWithURL(decoded)) return name;
    if (const auto forUrl = getURLToClientApiForUrlDict()) {
        for (const auto& [address, name] : *forUrl) {
            // The verbatim urls need an exact match.
            if (address == decoded) return name;
        }
    }
    for (const auto& map : {getURLToClientApiDict(), getURLToNodeDict()}) {
        if (!map) continue;
        for (const auto& [page, name] : *map) {
            if (decoded.ends_with(page)) return name;
        }
    }
    return std::nullopt;
}

void KXUIProjectXMLUtil::resetForTesting() {
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    k.description = nullptr;
    // Only the kept pointers are cleared; callers holding earlier shared pointers keep their
    // objects.
    k.forUrl = k.clientApi = k.node = nullptr;
}
