// The tips kinds' controllers by kind number.
#include "sdk/tips/KXMessageTipsController.h"
#include "sdk/tips/KXPasswordTipsController.h"
#include "sdk/tips/KXSecureTipsController.h"
#include "sdk/tips/KXWelcomeTipsController.h"

// Kinds 101 and 102 share the welcome controller class, told apart by the type it keeps. Any other
// number gives null, so callers must check the result. Controllers are made with make_shared
// because the base class relies on shared_from_this.
std::shared_ptr<KXTipsController> KXTipsController::tipsControllerWithType(
    int32_t type, std::weak_ptr<KXTipsControllerDelegate> delegate) {
    switch (type) {
        case KXTipsModel::kOperator:
            return std::make_shared<KXMessageTipsController>(std::move(delegate), type);
        case KXTipsModel::kPassword:
            return std::make_shared<KXPasswordTipsController>(std::move(delegate), type);
        case KXTipsModel::kSecure:
            return std::make_shared<KXSecureTipsController>(std::move(delegate), type);
        case KXWelcomeTipsController::kLoggingIn:
        case KXWelcomeTipsController::kWelcomeBack:
            return std::make_shared<KXWelcomeTipsController>(std::move(delegate), type);
        default:
            return nullptr;
    }
}
