/*
 * LazyLibrary opens a shared library and binds a table of function pointers only on the first
 * load(). It returns that same table on later calls, or nullptr plus a problem() text when the
 * library or any function is missing.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "platform/foundation/LazyLibrary.h"

// Declared only, found in no library: a table that asks for it cannot load.
extern "C" int stageFunctionNoLibraryHas(int);

namespace {

using platform::LazyLibrary;
using platform::SharedLibrary;

// Each name in the list expands once into a pointer member and once into a lookup step of
// bindZlib; the chain of lookups ends with `true`.
#define ZLIB_FUNCTIONS(X) X(zlibVersion) X(compressBound)
struct ZlibApi {
    ZLIB_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};
bool bindZlib(SharedLibrary& library, ZlibApi& api) {
    return ZLIB_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

// zlibVersion resolves, but the second member exists in no library, so the whole table is refused.
struct IncompleteApi {
    decltype(&::zlibVersion) zlibVersion = nullptr;
    decltype(&::stageFunctionNoLibraryHas) stageFunctionNoLibraryHas = nullptr;
};
bool bindIncomplete(SharedLibrary& library, IncompleteApi& api) {
    return STAGE_FIND_FUNCTION(zlibVersion) STAGE_FIND_FUNCTION(stageFunctionNoLibraryHas) true;
}

TEST(LazyLibrary, LoadsOnFirstUseAndCallsThroughTheTable) {
    LazyLibrary<ZlibApi> zlib("libz.so.1", bindZlib);
    EXPECT_EQ(zlib.loaded(), nullptr) << "nothing is loaded before the first load()";
    const ZlibApi* api = zlib.load();
    ASSERT_NE(api, nullptr) << zlib.problem();
    EXPECT_STREQ(api->zlibVersion(), zlibVersion());
    EXPECT_EQ(api->compressBound(1000), compressBound(1000));
    // A second load() returns the same table without loading again.
    EXPECT_EQ(zlib.load(), api);
    EXPECT_EQ(zlib.loaded(), api);
}

TEST(LazyLibrary, AMissingLibraryOrFunctionGivesNoTableAndSaysWhy) {
    LazyLibrary<ZlibApi> absent("libstage-no-such-library.so.7", bindZlib);
    EXPECT_EQ(absent.load(), nullptr);
    EXPECT_EQ(absent.loaded(), nullptr);
    EXPECT_NE(absent.problem().find("libstage-no-such-library.so.7 cannot be loaded"), std::string::npos)
        << absent.problem();

    LazyLibrary<IncompleteApi> incomplete("libz.so.1", bindIncomplete);
    EXPECT_EQ(incomplete.load(), nullptr);
    EXPECT_EQ(incomplete.loaded(), nullptr);
    // The problem text names both the library and the first function it lacks.
    EXPECT_EQ(incomplete.problem(), "libz.so.1 has no stageFunctionNoLibraryHas");
}

}  // namespace
