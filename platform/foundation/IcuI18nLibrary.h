// ICU's formatting and regular-expression library (libicui18n), loaded the first time a
// price, a date or a page address pattern needs it rather than at start-up (see
// platform/foundation/LazyLibrary.h): a run that formats and matches none of them never
// loads and relocates the large library. Its common library (libicuuc) stays linked.
#pragma once

#include <unicode/udat.h>
#include <unicode/unum.h>
#include <unicode/uregex.h>

#include "platform/foundation/LazyLibrary.h"

// ICU's C functions carry its version in their names (unum_open is a macro for
// unum_open_72); the table's members and the names looked up are the versioned ones.
// clang-format off
#define STAGE_ICU_I18N_FUNCTIONS(X) \
    X(unum_open) X(unum_formatDecimal) X(unum_close) \
    X(udat_open) X(udat_format) X(udat_close) \
    X(uregex_open) X(uregex_clone) X(uregex_close) X(uregex_setText) X(uregex_setTimeLimit) \
    X(uregex_setStackLimit) X(uregex_matches)
// clang-format on

namespace platform {

struct IcuI18nApi {
    STAGE_ICU_I18N_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};

// Loads libicui18n if it is not yet; null (the reason logged once) when it cannot be loaded.
// Safe from any thread.
const IcuI18nApi* loadIcuI18n();

}  // namespace platform
