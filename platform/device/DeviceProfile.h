// The device the runtime stands in for: its screen in points (as the device reports it,
// upright: the short side is the width), the screen's scale, whether it is a phone or a
// pad, and its model name. Read from the settings ("device.*"); without them the runtime
// is a phone with a 320 x 480-point screen at scale 2, held in landscape by the game.
//
//   "device": {"idiom": "phone" | "pad", "model": "iPhone",
//              "screen": {"width": 320, "height": 480, "scale": 2.0}}
#pragma once

#include <string>

namespace platform {

class Settings;

struct DeviceProfile {
    enum class Idiom { phone, pad };

    double screenWidth = 320;  // points, upright
    double screenHeight = 480;
    double screenScale = 2;
    Idiom idiom = Idiom::phone;
    std::string model = "iPhone";

    // Screens of a few points or of more pixels than a GL target can hold are settings mistakes.
    static constexpr double kMinSide = 16;
    static constexpr double kMaxSide = 4096;
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 4;

    bool isPad() const { return idiom == Idiom::pad; }

    // The profile the settings describe; a missing or unusable value keeps the default and an
    // unusable one is reported. Sides are put upright (the shorter one first).
    static DeviceProfile fromSettings(const Settings& settings);
    // The profile of the current settings, read on first use (tests set their own).
    static const DeviceProfile& current();
    static void setCurrent(const DeviceProfile& profile);
};

}  // namespace platform
