// KxIOSAPI: the game's bridge to the platform SDK, seen by scripts as the native class
// KXQRIOSAPI (codes 1101-1117). Its class operations configure and start the SDK, start
// logins and payments, open the user centre, and keep the login state and session id the
// scripts poll on later frames. Its one shared instance is the SDK's game delegate: it
// checks a game account at the game's passport service and binds it at the SDK server with
// a signed "kxid.bind.create" request.
//
// The game's ids and api key are settings: "sdk.bridge.cpId", "sdk.bridge.gameId",
// "sdk.bridge.serverId" (numbers) and "sdk.bridge.apiKey" (secret, never logged). The bind
// request goes to "/ss/" on the release host ("sdk.server.release").
//
// Script operations run on the main thread; the SDK's notifications may arrive on other
// threads, so the fields are atomics or read as copies under a lock. A script's null
// argument arrives as empty text.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "classes/engine/vm/ScriptString.h"
#include "classes/sdkbridge/KxBindProtocol.h"
#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/VIDuvuVezProtocol.h"

struct NativeClassBindings;

class KxIOSAPI : public VIDuvuVezProtocol {
  public:
    // The shared instance, made on first use and never destroyed.
    static std::shared_ptr<KxIOSAPI> shared();
    // The rows 1101-1117 for the native dispatch.
    static NativeClassBindings nativeBindings();

    // --- Script operations.
    static void initializeKX();
    static void loginKX();
    static int32_t getLoginState();
    static Ref<ScriptString> getUin();
    static Ref<ScriptString> getSessionId();
    static void resetLoginState();
    static void pMinterface() {}
    static void startPay(ScriptString* customInfo);
    static Ref<ScriptString> getUserName();
    static Ref<ScriptString> getPassWord();
    static int32_t getLoginType();
    static void reSetLoginType();
    static void receivePpAndConfig(ScriptString* passportTemplate);
    static void tolvanService();
    static int32_t getInitSDK();
    static void setInitSDK(int32_t ignored);

    // --- The game delegate: checks the account at the passport service and binds it.
    KXResultPtr verifyGameUser(const std::string& account, const std::string& gamePassword) override;

    // --- Notification handlers.
    void onSdkInitFin(const platform::Notification& notification);
    void onLoginFin(const platform::Notification& notification);
    void onLogout(const platform::Notification& notification);

    // Waits for the SDK start thread, if one runs (tests, shutdown).
    static void waitForInitThread();
    // Back to the state at load, observations dropped (test support).
    static void resetForTesting();

    std::string session() const;
    std::string tempSid() const;

  private:
    KxIOSAPI() = default;
    void startSdkThread();

    mutable std::mutex mutex_;
    std::string session_;       // guarded by mutex_
    std::string tempSid_;       // guarded by mutex_
    std::string username_;      // guarded by mutex_
    std::string gamepassword_;  // guarded by mutex_
    std::string passportUrl_;   // guarded by mutex_
    kxbridge::BindIds ids_;     // guarded by mutex_
    std::atomic<int32_t> loginState_{0};
    std::atomic<int32_t> loginType_{0};
    std::atomic<int32_t> initSDK_{0};
    // Apart from mutex_: dropping an observation waits for its handler running elsewhere,
    // and handlers take mutex_.
    std::mutex observationMutex_;
    platform::ObserverToken initObservation_;    // guarded by observationMutex_
    platform::ObserverToken loginObservation_;   // guarded by observationMutex_
    platform::ObserverToken logoutObservation_;  // guarded by observationMutex_
};
