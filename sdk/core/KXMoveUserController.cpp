#include "sdk/core/KXMoveUserController.h"

#include <pthread.h>

#include <mutex>
#include <thread>

#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/core/KXKeyedArchive.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXR7Util.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/KXUserDefaultUtil.h"

namespace {

constexpr const char* kMoveUserControllerName = "KXMoveUserController";

struct Runner {
    std::mutex mutex;
    std::thread thread;  // guarded by mutex
    bool running = false;  // guarded by mutex
};

Runner& runner() {
    static Runner* instance = new Runner;  // process lifetime: no join at exit
    return *instance;
}

std::string decipher(const std::optional<platform::Bytes>& block) {
    if (!block) return {};
    const std::optional<platform::Bytes> plain = KXR7Util::R7DecodeLocal(*block);
    return plain ? std::string(plain->begin(), plain->end()) : std::string();
}

void insertMissing(KXUserDao& dao, KXUserModel user) {
    if (dao.insertUserIfAbsent(user))
        KXLogController::debugLog(kMoveUserControllerName, "moveUser", "moved account " + user.account);
}

void moveNameHistory() {
    if (KXUserDefaultUtil::boolForKey(KXMoveUserController::kStage1Flag)) return;
    const nlohmann::json remembered = KXMoveUserController::getUsrForAutoLogin();
    const std::string rememberedName = remembered.value("name", std::string());
    const std::string rememberedPassword = remembered.value("password", std::string());
    auto dao = KXUserDao::userDao();
    for (const std::string& name : KXMoveUserController::loadHistory()) {
        if (name.empty()) continue;
        const std::string password = !rememberedName.empty() && name == rememberedName ? rememberedPassword : "";
        insertMissing(*dao, KXUserModel(name, password, KXUserModel::kPlatformAccount));
    }
    KXUserDefaultUtil::setBool(true, KXMoveUserController::kStage1Flag);
}

void moveArchives() {
    if (KXUserDefaultUtil::boolForKey(KXMoveUserController::kStage2Flag)) return;
    auto dao = KXUserDao::userDao();
    for (int32_t type : {KXUserModel::kPlatformAccount, KXUserModel::kGameAccount}) {
        for (KXUserModel& user : KXMoveUserController::hisRawOfAccountType(type).value_or(std::vector<KXUserModel>())) {
            if (user.account.empty()) continue;
            user.accountType = type;
            if (type == KXUserModel::kGameAccount) user.nickname = user.account;
            insertMissing(*dao, user);
        }
    }
    KXUserDefaultUtil::setBool(true, KXMoveUserController::kStage2Flag);
}

}  // namespace

void KXMoveUserController::moveUserIfNeed() {
    Runner& r = runner();
    std::lock_guard lock(r.mutex);
    if (r.running) return;
    if (r.thread.joinable()) r.thread.join();  // the last run has ended
    r.running = true;
    // Outside work while it runs: a headless run's frames wait for the accounts it moves.
    r.thread = std::thread([work = platform::OutsideWork()]() mutable {
        pthread_setname_np(pthread_self(), "KXMoveUser");
        moveUserThread();
        {
            std::lock_guard done(runner().mutex);
            runner().running = false;
        }
        work.end();
    });
}

void KXMoveUserController::waitUntilDone() {
    Runner& r = runner();
    std::thread finished;
    {
        std::lock_guard lock(r.mutex);
        finished = std::move(r.thread);
    }
    if (finished.joinable()) finished.join();
}

void KXMoveUserController::moveUserThread() {
    moveNameHistory();
    moveArchives();
}

std::vector<std::string> KXMoveUserController::loadHistory() {
    std::vector<std::string> names;
    const std::optional<nlohmann::json> list = KXUserDefaultUtil::objectForKey(kNameHistoryKey);
    if (!list || !list->is_array()) return names;
    for (const nlohmann::json& name : *list)
        if (name.is_string()) names.push_back(name.get<std::string>());
    return names;
}

nlohmann::json KXMoveUserController::getUsrForAutoLogin() {
    const std::optional<nlohmann::json> stored = KXUserDefaultUtil::objectForKey(kRememberedKey);
    if (!stored || !stored->is_object()) return nlohmann::json::object();
    const auto name = stored->find("name");
    if (name == stored->end() || !name->is_string() || name->get_ref<const std::string&>().empty())
        return nlohmann::json::object();
    std::optional<platform::Bytes> block;
    if (const auto password = stored->find("password"); password != stored->end() && password->is_binary())
        block = platform::Bytes(password->get_binary().begin(), password->get_binary().end());
    return {{"name", *name}, {"password", decipher(block)}};
}

std::optional<std::vector<KXUserModel>> KXMoveUserController::hisRawOfAccountType(int32_t accountType) {
    const std::optional<platform::Bytes> bytes =
        platform::UserDefaults::standard()->dataForKey(kHistoryRawPrefix + std::to_string(accountType));
    if (!bytes) return std::nullopt;
    std::vector<KXUserModel> users;
    const std::optional<KXKeyedArchive> archive = KXKeyedArchive::parse(*bytes);
    const KXKeyedArchive::Object root = archive ? archive->root() : KXKeyedArchive::Object();
    if (!root.exists() || root.className() != "KXELoginHisRaw") {
        KXLogController::warnLog(kMoveUserControllerName, "hisRawOfAccountType",
                                 "login history " + std::to_string(accountType) + " is damaged; skipped");
        return users;
    }
    for (const auto& [key, record] : root.dictionary("hisDic")) {
        if (!record.exists() || record.className() != "KXELoginMsg") continue;
        KXUserModel user(record.text("name").value_or(""), decipher(record.data(kPasswordKey)),
                         static_cast<int32_t>(record.integer("userType").value_or(accountType)));
        users.push_back(std::move(user));
    }
    return users;
}
