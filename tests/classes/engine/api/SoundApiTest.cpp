// The sound rows of the resource API over a loopback sound engine: music and effects by
// name from the bundle's music folder, what a stop stops, volume percents, the view
// status that mutes the music volume, and names that would leave the music folder.
#include <gtest/gtest.h>

#include "classes/engine/api/BaseResSound.h"
#include "classes/engine/api/SoundManager.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/ScriptString.h"
#include "classes/shell/BaseView.h"
#include "classes/shell/ViewStatus.h"
#include "platform/foundation/Console.h"
#include "tests/platform/audio/ToneFile.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using platform::audio::SoundEngine;

// Wraps a literal as a script string for the BaseResSound calls.
Ref<ScriptString> str(const char* text) {
    return ScriptString::fromUtf8(text);
}

// The bundle holds a 0.3 s tone and a 0.1 s looping theme under music, plus secret.wav outside
// music for the folder tests. SetUp stops the test if the loopback engine has no device, and it
// starts with the view active.
class SoundApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(bundle / "music" / "sub");
        fixtures::writeTone(bundle / "music" / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3);
        fixtures::writeTone(bundle / "music" / "sub" / "theme.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.1);
        fixtures::writeTone(bundle / "secret.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3);
        OrvelAPI::setBundleRoot(bundle.path());
        engine = SoundEngine::openLoopback(fixtures::kToneRate);
        ASSERT_TRUE(engine->hasDevice());
        SoundManager::setEngine(engine);
        BaseView::setViewStatus(kViewStatusActive);
    }
    void TearDown() override {
        // A silent engine replaces the loopback one, so later tests never render into this test's
        // engine.
        SoundManager::setEngine(SoundEngine::silent());
        BaseView::setViewStatus(kViewStatusActive);
        OrvelAPI::setBundleRoot(".");
    }
    // The tests compare this peak with 4000, 8000 and kQuiet to tell sound from silence.
    int nextPeak() { return fixtures::nextPeak(*engine); }

    testing_support::TempDir bundle;
    std::shared_ptr<SoundEngine> engine;
    platform::ConsoleCapture console;
};

// Two plays of one effect start 1/20 s apart. The stop ends only the second, and an unknown name
// or null changes nothing. After another 1/5 s plus the peak reads, the 0.3 s first play has run
// out.
TEST_F(SoundApiTest, StoppingAnEffectStopsOnlyItsLastPlay) {
    BaseResSound::playEffectSound(str("tone.wav").get());
    engine->render(fixtures::kToneRate / 20);
    BaseResSound::playEffectSound(str("tone.wav").get());
    BaseResSound::stopEffectSound(str("tone.wav").get());
    EXPECT_GT(nextPeak(), 4000) << "the first play goes on";
    BaseResSound::stopEffectSound(str("never.wav").get());
    BaseResSound::stopEffectSound(nullptr);
    EXPECT_GT(nextPeak(), 4000);
    engine->render(fixtures::kToneRate / 5);  // the first play ends
    EXPECT_LT(nextPeak(), fixtures::kQuiet);
}

// The state is -1 with no music and 0 while music plays. The theme lasts 0.1 s, so a loud peak
// after half a second comes only from looping, though loop was 0.
TEST_F(SoundApiTest, MusicPlaysLoopedPausesAndStopsWithItsState) {
    EXPECT_EQ(BaseResSound::getSoundState(), -1);
    BaseResSound::playSound(str("sub/theme.ogg").get(), 0);
    EXPECT_EQ(BaseResSound::getSoundState(), 0);
    engine->render(fixtures::kToneRate / 2);
    EXPECT_GT(nextPeak(), 8000) << "looped although the loop argument is 0";
    BaseResSound::pauseSound();
    EXPECT_EQ(BaseResSound::getSoundState(), -1);
    EXPECT_LT(nextPeak(), fixtures::kQuiet);
    BaseResSound::resumeSound();
    EXPECT_GT(nextPeak(), 8000);
    BaseResSound::playEffectSound(str("tone.wav").get());
    // stopAllSound silences music and effects together and puts the music state back at -1.
    BaseResSound::stopAllSound();
    EXPECT_EQ(BaseResSound::getSoundState(), -1);
    EXPECT_LT(nextPeak(), fixtures::kQuiet);
    BaseResSound::playSound(str("sub/theme.ogg").get(), 1);
    BaseResSound::stopSound();
    EXPECT_LT(nextPeak(), fixtures::kQuiet);
}

// Every percent from 0 to 100 reads back exactly, 50 maps to 0.5 in the manager, and values
// outside 0..100 clamp to the nearer end, INT32_MIN and INT32_MAX included.
TEST_F(SoundApiTest, VolumePercentsReadBackAsSetAndAreClamped) {
    for (int percent = 0; percent <= 100; ++percent) {
        BaseResSound::setVolume(percent);
        BaseResSound::setEffectVolume(percent);
        ASSERT_EQ(BaseResSound::getVolume(), percent);
        ASSERT_EQ(BaseResSound::getEffectVolume(), percent);
    }
    BaseResSound::setVolume(50);
    EXPECT_EQ(SoundManager::getInstance().getVolume(), 0.5f);
    struct Case {
        int set, get;
    };
    for (Case c : {Case{150, 100}, Case{-20, 0}, Case{INT32_MIN, 0}, Case{INT32_MAX, 100}}) {
        BaseResSound::setVolume(c.set);
        BaseResSound::setEffectVolume(c.set);
        EXPECT_EQ(BaseResSound::getVolume(), c.get) << c.set;
        EXPECT_EQ(BaseResSound::getEffectVolume(), c.get) << c.set;
    }
}

// In both background statuses the music volume reads 0 and the state reads 0, though no music
// plays. The 90 set meanwhile is not kept, because the foreground read gives 40 again; the effect
// volume stays 70 throughout.
TEST_F(SoundApiTest, InTheBackgroundTheMusicVolumeReadsZeroAndStays) {
    BaseResSound::setVolume(40);
    BaseResSound::setEffectVolume(70);
    for (int32_t status : {kViewStatusBackground, kViewStatusResigningActive}) {
        SCOPED_TRACE(status);
        BaseView::setViewStatus(status);
        EXPECT_EQ(BaseResSound::getVolume(), 0);
        EXPECT_EQ(BaseResSound::getSoundState(), 0);
        BaseResSound::setVolume(90);
        EXPECT_EQ(BaseResSound::getEffectVolume(), 70);
    }
    BaseView::setViewStatus(kViewStatusEnteringForeground);
    EXPECT_EQ(BaseResSound::getVolume(), 40);
    EXPECT_EQ(BaseResSound::getSoundState(), -1);
}

// The link inside music points at the file outside it. Each refused name must fail musicFile,
// print the missing-file message followed by the name, stay silent and leave the state at -1. The
// refused names cover climbing out, an absolute path, the link, a missing file, an empty name, a
// directory and ".".
TEST_F(SoundApiTest, NamesPlayOnlyFromInsideTheMusicFolder) {
    std::filesystem::create_symlink(bundle / "secret.wav", bundle / "music" / "link.wav");
    EXPECT_TRUE(BaseResSound::musicFile(str("tone.wav").get()));
    EXPECT_TRUE(BaseResSound::musicFile(str("sub/theme.ogg").get()));
    for (const char* name : {"../secret.wav", "sub/../../secret.wav", "/etc/passwd", "link.wav", "missing.wav", "",
                             "sub", "."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(BaseResSound::musicFile(str(name).get()));
        BaseResSound::playEffectSound(str(name).get());
        BaseResSound::playSound(str(name).get(), 0);
        EXPECT_TRUE(console.contains(std::string("播放的音乐文件不存在：") + name));
        EXPECT_LT(nextPeak(), fixtures::kQuiet);
        EXPECT_EQ(BaseResSound::getSoundState(), -1);
    }
    // Null names are passed too, with no check after them.
    BaseResSound::playSound(nullptr, 0);
    BaseResSound::playEffectSound(nullptr);
}

// With the silent engine and no device, the state and volume still answer as they would with one.
TEST(SoundApiSilent, WithoutADeviceEverythingAnswersAsItWould) {
    SoundManager::setEngine(SoundEngine::silent());
    testing_support::TempDir bundle;
    std::filesystem::create_directories(bundle / "music");
    fixtures::writeTone(bundle / "music" / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.1);
    OrvelAPI::setBundleRoot(bundle.path());
    BaseResSound::playSound(ScriptString::fromUtf8("tone.wav").get(), 0);
    EXPECT_EQ(BaseResSound::getSoundState(), 0);
    BaseResSound::setEffectVolume(33);
    EXPECT_EQ(BaseResSound::getEffectVolume(), 33);
    BaseResSound::playEffectSound(ScriptString::fromUtf8("tone.wav").get());
    BaseResSound::stopAllSound();
    EXPECT_EQ(BaseResSound::getSoundState(), -1);
    OrvelAPI::setBundleRoot(".");
}

}  // namespace
