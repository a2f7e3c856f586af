// The notifications through which every SDK outcome reaches the game (on the default
// notification centre; the object a KXResultPtr or none; never user info), and the texts
// of the refusals the game may get.
#pragma once

namespace kxg {

inline constexpr const char* kMsgInitFin = "kxg_sdk_msg_init_fin";
inline constexpr const char* kMsgLoginFin = "kxg_sdk_msg_login_fin";
inline constexpr const char* kMsgLogout = "kxg_sdk_msg_logout";
inline constexpr const char* kMsgExitWithoutLogin = "kxg_sdk_msg_exit_without_login";
inline constexpr const char* kMsgPayExit = "kxg_sdk_msg_pay_exit";
inline constexpr const char* kMsgPayFin = "kxg_sdk_msg_pay_fin";
inline constexpr const char* kMsgUserCenterExit = "kxg_sdk_msg_user_center_exit";
inline constexpr const char* kMsgSdkEnter = "kxg_sdk_msg_sdk_enter";
inline constexpr const char* kMsgSdkExit = "kxg_sdk_msg_sdk_exit";

inline constexpr const char* kRefusalNotInitialised = "SDK未初始化";
inline constexpr const char* kRefusalNotLoggedIn = "用户未登录";
inline constexpr const char* kRefusalPaymentData = "支付金额应为整数,并在1~9999之间";

}  // namespace kxg
