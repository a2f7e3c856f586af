// The game's settings object: one per process, its defaults, and the game account's label.
#include <gtest/gtest.h>

#include "sdk/core/VIDuvuVez.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// Uses the shared SDK fixture; the first test expects every default on entry, so the fixture's
// setup has to leave this settings object at its start values before each test.
class GameSettingsTest : public sdktest::SdkTest {};

TEST_F(GameSettingsTest, StartsWithItsDefaultsAndIsOneObject) {
    VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    // Both calls return the same address, which shows that defaultSDK() hands out one object per
    // process rather than a new one per call.
    EXPECT_EQ(&sdk, &VIDuvuVez::defaultSDK());
    EXPECT_EQ(sdk.cpId(), 0);
    EXPECT_EQ(sdk.gameId(), 0);
    EXPECT_EQ(sdk.serverId(), 0);
    EXPECT_EQ(sdk.gameName(), "");
    EXPECT_FALSE(sdk.allowGameUserLogin());
    EXPECT_FALSE(sdk.isDebug());
    EXPECT_EQ(sdk.logLevel(), 0);
    EXPECT_FALSE(sdk.allowChangeAccount());
    EXPECT_FALSE(sdk.isHidePayHistoryEntrance());
    EXPECT_EQ(sdk.orientation(), 0);
    EXPECT_FALSE(sdk.isShowFloatButton());
    // The pair (-1, -1) is what the position reads before any position has been set.
    EXPECT_EQ(sdk.floatButtonPosition(), (std::pair<float, float>{-1.0f, -1.0f}));
    EXPECT_TRUE(sdk.crashLogEnable());
    EXPECT_TRUE(sdk.updateUIEnable());

    // The value is written through the first reference and read through a fresh defaultSDK() call,
    // so both calls reach the same stored state.
    sdk.setGameId(7);
    EXPECT_EQ(VIDuvuVez::defaultSDK().gameId(), 7) << "the same object keeps its settings";
}

TEST_F(GameSettingsTest, AnEmptyGameUserNameReadsAsTheOfficialLabel) {
    VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    // With no name stored, gameUserName() returns this fixed label. Setting the empty string later
    // brings the label back instead of storing an empty name.
    EXPECT_EQ(sdk.gameUserName(), "游戏官方帐号");
    sdk.setGameUserName("仙侠帐号");
    EXPECT_EQ(sdk.gameUserName(), "仙侠帐号");
    sdk.setGameUserName("");
    EXPECT_EQ(sdk.gameUserName(), "游戏官方帐号");
}

}  // namespace
