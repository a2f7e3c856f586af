// KXUserUtil: account types between pages and native code.
#pragma once

#include <cstdint>

class KXUserUtil {
  public:
    // Page 0 -> 2 (platform account), 1 -> 1 (game account), anything else -> 0.
    static int32_t accountTypeWithH5AccountType(int32_t h5Type);
    // Native 1 -> 1, anything else -> 0.
    static int32_t h5AccountTypeWithAccountType(int32_t type);
};
