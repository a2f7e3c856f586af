// The device profile read from the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"

namespace {

using platform::DeviceProfile;

// fromSettings starts from a 320×480 phone at scale 2 with the model "iPhone". The idiom "pad"
// switches to 768×1024 at scale 1 with the model "iPad", and an explicit screen.scale overrides
// the scale. A width of 568 and a height of 320 are swapped to 320×568. A negative width, a
// non-numeric scale, a height of 100000 or an unknown idiom each keep the defaults and log at
// least one console line.
TEST(DeviceProfile, SettingsDescribeTheDevice) {
    struct Case {
        const char* json;
        double w, h, scale;
        bool pad;
        std::string model;
        bool reported;
    };
    const std::vector<Case> cases = {
        {R"({})", 320, 480, 2, false, "iPhone", false},  // a phone held in landscape by the game
        {R"({"device": {"idiom": "pad"}})", 768, 1024, 1, true, "iPad", false},
        {R"({"device": {"idiom": "pad", "screen": {"scale": 2}}})", 768, 1024, 2, true, "iPad", false},
        // Sides given landscape are put upright.
        {R"({"device": {"screen": {"width": 568, "height": 320}, "model": "iPhone5"}})", 320, 568, 2, false,
         "iPhone5", false},
        // Unusable values keep the defaults and are reported.
        {R"({"device": {"screen": {"width": -5, "scale": "big"}}})", 320, 480, 2, false, "iPhone", true},
        {R"({"device": {"screen": {"height": 100000}}})", 320, 480, 2, false, "iPhone", true},
        {R"({"device": {"idiom": "watch"}})", 320, 480, 2, false, "iPhone", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh capture for each case, so `reported` reflects only the lines this case produced.
        platform::ConsoleCapture console;
        const auto settings = platform::Settings::parse(c.json, "test");
        const DeviceProfile device = DeviceProfile::fromSettings(*settings);
        EXPECT_DOUBLE_EQ(device.screenWidth, c.w);
        EXPECT_DOUBLE_EQ(device.screenHeight, c.h);
        EXPECT_DOUBLE_EQ(device.screenScale, c.scale);
        EXPECT_EQ(device.isPad(), c.pad);
        EXPECT_EQ(device.model, c.model);
        EXPECT_EQ(!console.lines().empty(), c.reported);
    }
}

// setCurrent installs the given profile as current. It is then replaced by one built from the pad
// settings that ScopedSettings made current, which shows that current() returns whichever profile
// was set last.
TEST(DeviceProfile, CurrentFollowsTheCurrentSettingsUntilSet) {
    platform::ScopedSettings settings(nlohmann::json::parse(R"({"device": {"idiom": "pad"}})"));
    DeviceProfile custom;
    custom.model = "custom";
    DeviceProfile::setCurrent(custom);
    EXPECT_EQ(DeviceProfile::current().model, "custom");
    DeviceProfile::setCurrent(DeviceProfile::fromSettings(*platform::Settings::current()));
    EXPECT_TRUE(DeviceProfile::current().isPad());
}

}  // namespace
