/*
 * Binds the functions listed in IcuI18nLibrary.h from the libicui18n named by the ICU version
 * built against, logging once when that fails.
 */
#include "platform/foundation/IcuI18nLibrary.h"

#include <unicode/uvernum.h>

// The name after macro expansion: the versioned symbol.
#define STAGE_ICU_SYMBOL_TEXT(name) #name
// The extra macro level expands the argument first, so the name looked up is the versioned symbol.
#define STAGE_ICU_SYMBOL(name) STAGE_ICU_SYMBOL_TEXT(name)
#define STAGE_FIND_ICU_FUNCTION(name) library.find(api.name, STAGE_ICU_SYMBOL(name))&&

namespace platform {
namespace {

bool bindIcuI18n(SharedLibrary& library, IcuI18nApi& api) {
    return STAGE_ICU_I18N_FUNCTIONS(STAGE_FIND_ICU_FUNCTION) true;
}

}  // namespace

const IcuI18nApi* loadIcuI18n() {
    static LazyLibrary<IcuI18nApi> library("libicui18n.so." U_ICU_VERSION_SHORT, bindIcuI18n);
    return library.loadOrReport("formats and patterns");
}

}  // namespace platform
