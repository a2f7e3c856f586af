// The sound engine rendered through a loopback device: effects and music produce samples
// while they play and none once stopped or paused, ids stop only their own play, volumes
// scale and are clamped, and without a device everything is kept but silent.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/audio/SoundEngine.h"
#include "platform/foundation/Console.h"
#include "tests/platform/audio/ToneFile.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using platform::audio::SoundEngine;

using fixtures::kQuiet;
using fixtures::peak;
using fixtures::writeTone;
constexpr int kRate = fixtures::kToneRate;

class SoundEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeTone(dir / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.25);
        writeTone(dir / "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.25);
        writeTone(dir / "short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.05);
        engine = SoundEngine::openLoopback(kRate);
        ASSERT_TRUE(engine->hasDevice());
    }
    int nextPeak() { return fixtures::nextPeak(*engine); }

    testing_support::TempDir dir;
    std::unique_ptr<SoundEngine> engine;
};

TEST_F(SoundEngineTest, EffectsOfEachFormatPlayUntilTheirOwnIdStopsThem) {
    for (const char* name : {"tone.wav", "tone.ogg"}) {
        SCOPED_TRACE(name);
        const uint32_t first = engine->playEffect(dir / name);
        const uint32_t second = engine->playEffect(dir / name);
        EXPECT_NE(first, second);
        EXPECT_GT(nextPeak(), 8000);
        engine->stopEffect(first);
        EXPECT_GT(nextPeak(), 4000) << "the second play goes on";
        engine->stopEffect(second);
        EXPECT_LT(nextPeak(), kQuiet);
    }
}

TEST_F(SoundEngineTest, StaleIdDoesNotStopANewerPlayOnTheSameSource) {
    const uint32_t old = engine->playEffect(dir / "short.wav");
    engine->render(kRate / 5);  // the short effect has ended
    const uint32_t newer = engine->playEffect(dir / "tone.wav");
    EXPECT_GT(newer, old);
    engine->stopEffect(old);
    engine->stopEffect(0);
    EXPECT_GT(nextPeak(), 4000);
}

TEST_F(SoundEngineTest, VolumesScaleAndAreClampedToZeroToOne) {
    engine->playEffect(dir / "tone.wav");
    const int full = nextPeak();
    engine->setEffectsVolume(0.5f);
    const int half = nextPeak();
    EXPECT_NEAR(half, full / 2, full / 10);
    struct Case {
        float set, get;
    };
    for (Case c : {Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                   Case{0.25f, 0.25f}}) {
        engine->setEffectsVolume(c.set);
        EXPECT_EQ(engine->getEffectsVolume(), c.get) << c.set;
        engine->setBackgroundMusicVolume(c.set);
        EXPECT_EQ(engine->getBackgroundMusicVolume(), c.get) << c.set;
    }
    engine->setEffectsVolume(-1.0f);
    EXPECT_LT(nextPeak(), kQuiet) << "a negative volume is silence";
}

TEST_F(SoundEngineTest, MusicLoopsPausesResumesAndStops) {
    for (const char* name : {"short.wav", "tone.ogg"}) {
        SCOPED_TRACE(name);
        engine->playBackgroundMusic(dir / name, true);
        EXPECT_TRUE(engine->isBackgroundMusicPlaying());
        engine->render(kRate / 2);  // several times the track's length
        EXPECT_GT(nextPeak(), 8000) << "still playing: it loops";
        engine->pauseBackgroundMusic();
        EXPECT_FALSE(engine->isBackgroundMusicPlaying());
        EXPECT_LT(nextPeak(), kQuiet);
        engine->resumeBackgroundMusic();
        EXPECT_GT(nextPeak(), 8000);
        engine->setBackgroundMusicVolume(0.0f);
        EXPECT_LT(nextPeak(), kQuiet);
        engine->setBackgroundMusicVolume(1.0f);
        engine->stopBackgroundMusic();
        EXPECT_FALSE(engine->isBackgroundMusicPlaying());
        EXPECT_LT(nextPeak(), kQuiet);
    }
    // Played once, the music ends by itself.
    engine->playBackgroundMusic(dir / "short.wav", false);
    engine->render(kRate / 5);
    EXPECT_LT(nextPeak(), kQuiet);
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
}

TEST_F(SoundEngineTest, UnreadableFilesPlayNothingAndTheEngineGoesOn) {
    platform::ConsoleCapture console;
    std::filesystem::path junk = dir / "junk.wav";
    FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("not a sound", f);
    std::fclose(f);
    EXPECT_NE(engine->playEffect(junk), 0u);
    EXPECT_NE(engine->playEffect(dir / "missing.ogg"), 0u);
    engine->playBackgroundMusic(dir / "missing.ogg", true);
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    EXPECT_LT(nextPeak(), kQuiet);
    EXPECT_TRUE(console.contains("sound: cannot read"));
    engine->playEffect(dir / "tone.wav");
    EXPECT_GT(nextPeak(), 8000);
}

TEST(SilentSoundEngine, KeepsIdsVolumesAndTheMusicsState) {
    auto engine = SoundEngine::silent();
    EXPECT_FALSE(engine->hasDevice());
    const uint32_t a = engine->playEffect("music/none.wav"), b = engine->playEffect("music/none.wav");
    EXPECT_GT(b, a);
    engine->stopEffect(a);
    engine->setEffectsVolume(0.3f);
    engine->setBackgroundMusicVolume(7.0f);
    EXPECT_EQ(engine->getEffectsVolume(), 0.3f);
    EXPECT_EQ(engine->getBackgroundMusicVolume(), 1.0f);
    engine->playBackgroundMusic("music/none.ogg", true);
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    engine->pauseBackgroundMusic();
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    engine->resumeBackgroundMusic();
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    engine->stopBackgroundMusic();
    engine->resumeBackgroundMusic();
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    EXPECT_EQ(peak(engine->render(100)), 0);
}

// The default device with OpenAL's null driver (as on machines without sound): it
// opens, plays into nothing and closes again.
TEST(DefaultSoundEngine, PlaysIntoTheNullDriver) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto engine = SoundEngine::openDefault();
    engine->setBackgroundMusicVolume(0.5f);
    EXPECT_EQ(engine->getBackgroundMusicVolume(), 0.5f);
}

// A deferred default device: what is asked for before it opens starts with it, the music in
// the state it was left in and at its volume (a file the device cannot play is then not
// playing), effects with the ids they were given at once; asking whether the music plays
// opens the device as openDeferred() does.
TEST(DefaultSoundEngine, WhatIsAskedForBeforeADeferredDeviceOpensStartsWithIt) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    testing_support::TempDir dir;
    writeTone(dir / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.25);
    struct Case {
        const char* music;
        bool paused;
        bool stopped;
        bool askFirst;  // the question opens the device, not openDeferred()
        bool playing;
    };
    const Case cases[] = {
        {"tone.wav", false, false, false, true}, {"tone.wav", true, false, false, false},
        {"tone.wav", false, true, false, false}, {"none.wav", false, false, false, false},
        {"tone.wav", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.music) + (c.paused ? ", paused" : "") + (c.stopped ? ", stopped" : "") +
                     (c.askFirst ? ", asked" : ""));
        auto engine = SoundEngine::deferDefault();
        const uint32_t first = engine->playEffect(dir / "tone.wav");
        engine->stopEffect(first);
        EXPECT_GT(engine->playEffect(dir / "tone.wav"), first);
        engine->setBackgroundMusicVolume(0.25f);
        engine->playBackgroundMusic(dir / c.music, true);
        if (c.paused) engine->pauseBackgroundMusic();
        if (c.stopped) engine->stopBackgroundMusic();
        if (!c.askFirst) engine->openDeferred();
        EXPECT_EQ(engine->isBackgroundMusicPlaying(), c.playing);
        EXPECT_TRUE(engine->hasDevice());
        EXPECT_EQ(engine->getBackgroundMusicVolume(), 0.25f);
        engine->openDeferred();  // once open, nothing more happens
        EXPECT_EQ(engine->isBackgroundMusicPlaying(), c.playing);
    }
}

}  // namespace
