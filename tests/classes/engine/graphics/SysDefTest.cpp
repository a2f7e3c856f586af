/*
 * Checks that SysDef's static screen size, soft-key flag and font start at zero or null and then
 * return what was set. The first checks only hold if nothing earlier in the process has set these
 * globals.
 */
#include <gtest/gtest.h>

#include "classes/engine/api/SysDef.h"
#include "classes/engine/graphics/Font.h"

namespace {

TEST(SysDef, SettingsHoldWhatWasStoredAndStartEmpty) {
    EXPECT_EQ(SysDef::getScreenW(), 0) << "before the first layout";
    EXPECT_EQ(SysDef::getScreenH(), 0);
    EXPECT_EQ(SysDef::getFont(), nullptr);
    EXPECT_FALSE(SysDef::isNum_SoftKey());

    SysDef::setScreenW(720);
    SysDef::setScreenH(480);
    SysDef::setIsNum_SoftKey(true);
    EXPECT_TRUE(SysDef::isNum_SoftKey());
    EXPECT_EQ(SysDef::getScreenW(), 720) << "the soft-key flag changes nothing else";
    EXPECT_EQ(SysDef::getScreenH(), 480);
    SysDef::setIsNum_SoftKey(false);
    EXPECT_FALSE(SysDef::isNum_SoftKey());

    // The font check compares pointers, so getFont must return the very object stored.
    auto font = Font::FontWithSize(18);
    SysDef::setFont(font);
    EXPECT_EQ(SysDef::getFont(), font);
}

}  // namespace
