/*
 * Moves the old per-device login history into the account table on a background thread, in two
 * stages that moveUserThread runs one after the other. Each stage returns at once when its flag is
 * set. Otherwise it reads its source through loadHistory with getUsrForAutoLogin, or through
 * hisRawOfAccountType, deciphers passwords with the local key and adds rows via insertMissing. A
 * single heap-allocated Runner guards the thread handle and a running flag, so only one run exists
 * at a time. finishStage writes a stage's flag only when no insert failed.
 */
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
    // A static std::thread that is still joinable when it is destroyed at exit would call
    // std::terminate. Leaking the Runner means its destructor never runs.
    static Runner* instance = new Runner;  // process lifetime: no join at exit
    return *instance;
}

// The cipher and its local key are settings: without them no password can be read here, nor
// stored in the account table.
bool cipherReady() {
    return KXR7Util::cipher() && KXR7Util::localKey();
}

// A stored password as text: empty when none is stored or its block is damaged.
std::string decipher(const std::optional<platform::Bytes>& block) {
    if (!block) return {};
    const std::optional<platform::Bytes> plain = KXR7Util::R7DecodeLocal(*block);
    return plain ? std::string(plain->begin(), plain->end()) : std::string();
}

// Adds the account unless it has a row; false when it could not be stored now.
bool insertMissing(KXUserDao& dao, const KXUserModel& user) {
    // Every outcome other than Failed counts as stored, so an account already in the table does
    // not hold back the stage flag.
    switch (dao.insertUserIfAbsent(user)) {
        case KXUserDao::InsertOutcome::Inserted:
            KXLogController::debugLog(kMoveUserControllerName, "moveUser", "moved account " + user.account);
            return true;
        case KXUserDao::InsertOutcome::AlreadyStored:
            return true;
        case KXUserDao::InsertOutcome::Failed:
            break;
    }
    return false;
}

// A stage sets its flag only when every account it found is in the table: one that could not
// be stored (no key to read or store its password, a busy database) is tried at the next start.
void finishStage(const char* flag, bool everyAccountStored) {
    if (everyAccountStored) {
        KXUserDefaultUtil::setBool(true, flag);
        return;
    }
    KXLogController::warnLog(
        kMoveUserControllerName, "moveUserThread",
        std::string("not every account could be moved; tried again at the next start (") + flag + ")");
}

void moveNameHistory() {
    if (KXUserDefaultUtil::boolForKey(KXMoveUserController::kStage1Flag)) return;
    const std::vector<std::string> names = KXMoveUserController::loadHistory();
    bool stored = true;
    if (!names.empty()) {
        // Without the cipher the remembered password cannot be read, so the stage stops before
        // touching the table and leaves its flag unset. An empty name list needs no cipher and
        // sets the flag straight away.
        if (!cipherReady()) return finishStage(KXMoveUserController::kStage1Flag, false);
        const nlohmann::json remembered = KXMoveUserController::getUsrForAutoLogin();
        const std::string rememberedName = remembered.value("name", std::string());
        const std::string rememberedPassword = remembered.value("password", std::string());
        auto dao = KXUserDao::userDao();
        for (const std::string& name : names) {
            if (name.empty()) continue;
            // Only the name that was remembered for automatic login gets a password; every other
            // name goes in with an empty one.
            const std::string password =
                !rememberedName.empty() && name == rememberedName ? rememberedPassword : "";
            // The insert is written first so that an earlier failure cannot short-circuit the
            // later inserts. Once any insert fails, stored stays false.
            stored =
                insertMissing(*dao, KXUserModel(name, password, KXUserModel::kPlatformAccount)) && stored;
        }
    }
    finishStage(KXMoveUserController::kStage1Flag, stored);
}

void moveArchives() {
    if (KXUserDefaultUtil::boolForKey(KXMoveUserController::kStage2Flag)) return;
    bool stored = true;
    for (int32_t type : {KXUserModel::kPlatformAccount, KXUserModel::kGameAccount}) {
        std::optional<std::vector<KXUserModel>> users = KXMoveUserController::hisRawOfAccountType(type);
        // nullopt means this type never stored an archive, so it is skipped without needing the
        // cipher. An empty list from a damaged archive still goes through the cipher check below.
        if (!users) continue;
        if (!cipherReady()) return finishStage(KXMoveUserController::kStage2Flag, false);
        auto dao = KXUserDao::userDao();
        for (KXUserModel& user : *users) {
            if (user.account.empty()) continue;
            // The archive's key decides the type, replacing the userType read from the record.
            user.accountType = type;
            if (type == KXUserModel::kGameAccount) user.nickname = user.account;
            stored = insertMissing(*dao, user) && stored;
        }
    }
    finishStage(KXMoveUserController::kStage2Flag, stored);
}

}  // namespace

void KXMoveUserController::moveUserIfNeed() {
    Runner& r = runner();
    std::lock_guard lock(r.mutex);
    if (r.running) return;
    // A thread that has already cleared running may still be finishing. It must be joined here,
    // because assigning to a joinable std::thread calls std::terminate.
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
        // The handle is moved out under the lock and joined outside it, because the worker takes
        // the same mutex to clear running, and joining while holding it would deadlock. Afterwards
        // r.thread is empty, so the next moveUserIfNeed has nothing to join.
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
    // A missing or non-array value gives no names, and non-string elements are dropped. Empty
    // names are kept here and skipped by moveNameHistory.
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
    // A password that is not stored as binary data leaves block empty, so decipher returns the
    // empty password.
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
    // An unparseable blob and a wrong root class both give an empty list rather than nullopt, so
    // stage 2 adds nothing for this archive and does not count it as a failure.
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
