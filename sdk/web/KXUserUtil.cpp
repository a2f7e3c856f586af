/*
 * Converts account type codes between the page's numbering and native numbering, both ways.
 */
#include "sdk/web/KXUserUtil.h"

int32_t KXUserUtil::accountTypeWithH5AccountType(int32_t h5Type) {
    switch (h5Type) {
        case 0: return 2;
        case 1: return 1;
        default: return 0;
    }
}

// Not an inverse: page 0 becomes native 2, which comes back as page 0 only because every non-1
// value maps to 0.
int32_t KXUserUtil::h5AccountTypeWithAccountType(int32_t type) { return type == 1 ? 1 : 0; }
