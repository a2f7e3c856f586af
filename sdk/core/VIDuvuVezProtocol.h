// The game's delegate for the game's own accounts. Both operations are optional: the
// login controller prefers the asynchronous one when the delegate answers it, and calls
// them on the thread that runs the login.
#pragma once

#include <string>

#include "sdk/core/KXResult.h"

class VIDuvuVezProtocol {
  public:
    virtual ~VIDuvuVezProtocol() = default;

    // Whether the delegate verifies asynchronously (answering later through the SDK's
    // postVerifyGameUserReuslt with a result whose data is the session id on success).
    virtual bool respondsToVerifyAsynGameUser() const { return false; }
    virtual void verifyAsynGameUser(const std::string& account, const std::string& gamePassword) {
        (void)account;
        (void)gamePassword;
    }
    // Verifies at once; null when the delegate does not verify this way.
    virtual KXResultPtr verifyGameUser(const std::string& account, const std::string& gamePassword) {
        (void)account;
        (void)gamePassword;
        return nullptr;
    }
};
