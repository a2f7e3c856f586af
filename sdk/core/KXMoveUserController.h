// KXMoveUserController: copies the accounts older SDK versions kept in the user defaults
// into the account table, once per device, so their users find them on the login page.
//
// Stage 1 ("kx_user_default_key_v100_moved_user_v200"): the name list
// "kxg_sdk_login_uname_his" with the remembered {"name", "password"} of
// "kxg_sdk_save_k_uname_pwd". Stage 2 ("kx_user_default_key_v110_moved_user_v200"): the
// keyed archives "kxg_sdk_login_history_raw_2" and "..._1" (root class KXELoginHisRaw,
// "hisDic" of KXELoginMsg records). A record's password is the archive's first unkeyed
// value (the archiver's key "$0"): its UTF-8 enciphered with the local key.
//
// Only missing rows are added (account, password and type; game accounts take their
// account as nickname); existing rows and the old keys stay as they are. Each stage sets
// its flag when every account it found is in the table, a damaged archive included (it adds
// nothing). An account that could not be stored (no cipher key to read or store its
// password, a busy database) leaves the flag unset, so the next start tries again.
// The insert checks for the row in the same transaction, so start-up's own imports on
// other threads never make a second row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/core/KXUserModel.h"

class KXMoveUserController {
  public:
    static constexpr const char* kStage1Flag = "kx_user_default_key_v100_moved_user_v200";
    static constexpr const char* kStage2Flag = "kx_user_default_key_v110_moved_user_v200";
    static constexpr const char* kNameHistoryKey = "kxg_sdk_login_uname_his";
    static constexpr const char* kRememberedKey = "kxg_sdk_save_k_uname_pwd";
    static constexpr const char* kHistoryRawPrefix = "kxg_sdk_login_history_raw_";
    static constexpr const char* kPasswordKey = "$0";

    // Starts the stages on a thread of their own and returns; while a run is going on, a
    // second call starts nothing.
    static void moveUserIfNeed();
    // Waits for the running migration, if any (tests, shutdown).
    static void waitUntilDone();

    // Both stages on the calling thread.
    static void moveUserThread();

    static std::vector<std::string> loadHistory();
    // {"name", "password"} with the password deciphered; empty when no name is stored.
    static nlohmann::json getUsrForAutoLogin();
    // The records of the archive of that type: nullopt when nothing is stored there, an
    // empty list for a damaged archive.
    static std::optional<std::vector<KXUserModel>> hisRawOfAccountType(int32_t accountType);
};
