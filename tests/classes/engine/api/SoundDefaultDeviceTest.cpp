// The default sound device, in a program of its own: it is opened as the frame after the
// first sound call begins, which only a process that has not loaded OpenAL yet can show
// (the loopback engine of the other sound tests loads it).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "classes/engine/api/BaseResSound.h"
#include "classes/engine/api/SoundManager.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/ScriptString.h"
#include "classes/shell/BaseView.h"
#include "classes/shell/ViewStatus.h"
#include "tests/platform/audio/ToneFile.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using platform::audio::SoundEngine;

Ref<ScriptString> str(const char* text) {
    return ScriptString::fromUtf8(text);
}

// The default device is opened as the frame after the first sound call begins, not by the
// call: the first frame does not load the sound libraries, and the music asked for then
// plays once the device is open.
TEST(SoundApiDefaultDevice, OpensAsTheNextFrameBegins) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_EQ(dlopen("libopenal.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "this program's only case must start with OpenAL not loaded";
    SoundManager::setEngine(nullptr);
    BaseView::setViewStatus(kViewStatusActive);
    testing_support::TempDir bundle;
    std::filesystem::create_directories(bundle / "music");
    fixtures::writeTone(bundle / "music" / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3);
    OrvelAPI::setBundleRoot(bundle.path());
    BaseResSound::playSound(str("tone.wav").get(), -1);
    BaseResSound::setEffectVolume(40);
    EXPECT_EQ(dlopen("libopenal.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr) << "nothing opened by the call";
    SoundManager::openWaitingDevice();
    EXPECT_NE(dlopen("libopenal.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_TRUE(SoundManager::engine().hasDevice());
    EXPECT_EQ(BaseResSound::getSoundState(), 0);
    EXPECT_EQ(BaseResSound::getEffectVolume(), 40);
    SoundManager::setEngine(SoundEngine::silent());
    OrvelAPI::setBundleRoot(".");
}

}  // namespace
