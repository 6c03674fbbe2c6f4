// Menu music with its on/off preference and fade-out, and the two effect channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/audio/AudioBackground.h"
#include "app/audio/AudioEffect.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"
#include "support/EngineFixture.h"

namespace {

using platform::AudioCall;
using Vellora::Utils::AudioBackground;
using Vellora::Utils::AudioEffect;

class AudioTest : public testing_support::EngineFixture {
 protected:
  // The cast to a reference throws if the engine runs on another kind of output, so a wrong setup
  // fails loudly. Fetching it afresh on each call keeps no reference across RestartEngine.
  platform::RecordingAudioOutput& output() { return dynamic_cast<platform::RecordingAudioOutput&>(engine().audio()); }
  std::string Packaged(const std::string& name) { return engine().resources().StreamingPath(name)->string(); }
  int Count(AudioCall::Kind kind) {
    const auto& calls = output().Calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [kind](const AudioCall& c) { return c.kind == kind; }));
  }
  // Seconds of game time until the music source falls silent; -1 if it does not within `limit`.
  double SecondsUntilSilent(double limit) {
    // Silence is checked before a frame is stepped, so a source that is already silent gives 0.
    // That is why callers expect more than 0: it proves the music was still sounding when the wait
    // began, and it also rejects the -1 of a timeout.
    const double start = engine().time().time();
    while (engine().time().time() - start < limit) {
      if (!output().IsMusicPlaying()) return engine().time().time() - start;
      StepFrames(1);
    }
    return -1;
  }
};

TEST_F(AudioTest, MenuMusicLoopsAtItsVolumeAndIsNotRestartedWhileSounding) {
  AudioBackground& music = AudioBackground::Instance();
  music.PlaySoundBackground(0);
  EXPECT_EQ(output().MusicClip(), Packaged(music.BackgroundMusic));
  EXPECT_TRUE(output().MusicLoops());
  EXPECT_FLOAT_EQ(output().MusicVolume(), AudioBackground::kVolume);

  music.PlaySoundBackground(0);
  // Two frames pass before counting, so that a restart put off to the next frame would be counted
  // too.
  StepFrames(2);
  EXPECT_EQ(Count(AudioCall::Kind::PlayMusic), 1);
}

TEST_F(AudioTest, StoredOffKeepsTheMenuSilentUntilSwitchedOnWhichPlaysAtOnceAndIsRemembered) {
  // Stored before the test first touches the music player, which is expected to come up with the
  // switch already off.
  engine().preferences().SetInt(AudioBackground::kPreference, 0);
  AudioBackground& music = AudioBackground::Instance();
  EXPECT_FALSE(music.canMusic);
  music.PlaySoundBackground(0);
  music.PlaySoundBackground(4);
  // 300 frames are 5 seconds at 60 a second, enough to outlast the 4-second delay of the second
  // request.
  StepFrames(300);
  EXPECT_FALSE(output().IsMusicPlaying());

  // SetCanMusic takes no value but flips the switch: off to on here, on to off in the next test.
  // No frame is stepped before the check, so the music has to start within the call.
  music.SetCanMusic();
  EXPECT_TRUE(output().IsMusicPlaying());
  RestartEngine();
  // The fallback of -1 tells a stored value from a missing one.
  EXPECT_EQ(engine().preferences().GetInt(AudioBackground::kPreference, -1), 1);
  EXPECT_TRUE(AudioBackground::Instance().canMusic);
}

TEST_F(AudioTest, SwitchingOffFadesTheMusicOutAndIsRemembered) {
  AudioBackground& music = AudioBackground::Instance();
  music.PlaySoundBackground(0);
  music.SetCanMusic();
  EXPECT_FALSE(music.canMusic);
  EXPECT_GT(SecondsUntilSilent(2), 0);
  RestartEngine();
  EXPECT_EQ(engine().preferences().GetInt(AudioBackground::kPreference, -1), 0);
  EXPECT_FALSE(AudioBackground::Instance().canMusic);
}

TEST_F(AudioTest, FadeOutStepsDownFromItsVolumeInAboutSixTenthsOfASecond) {
  AudioBackground& music = AudioBackground::Instance();
  music.PlaySoundBackground(0);
  // Drops the calls made by the start, so that the volumes gathered below belong to the fade
  // alone.
  output().ClearCalls();
  music.StopBackgroundMusic();
  const double silentAfter = SecondsUntilSilent(2);
  // The tolerance is one and a half frames, 0.025 s.
  EXPECT_NEAR(silentAfter, 0.6, 1.5 / 60);

  std::vector<float> volumes;
  for (const AudioCall& c : output().Calls())
    if (c.kind == AudioCall::Kind::SetMusicVolume) volumes.push_back(c.volume);
  ASSERT_EQ(volumes.size(), 6u);
  // Six steps of 0.05 down from 0.3: i = 0 gives 0.25, i = 1 gives 0.20, and i = 5 gives 0.
  for (size_t i = 0; i < volumes.size(); ++i)
    EXPECT_NEAR(volumes[i], 0.3f - 0.05f * static_cast<float>(i + 1), 1e-4f) << i;
  // Compared exactly, since a tiny remainder from repeated subtraction would slip through the
  // tolerance above.
  EXPECT_EQ(volumes.back(), 0.0f);
  EXPECT_EQ(output().Calls().back().kind, AudioCall::Kind::StopMusic);
}

TEST_F(AudioTest, DelayedStartWaitsAndAStopCancelsIt) {
  AudioBackground& music = AudioBackground::Instance();
  music.PlaySoundBackground(4);
  // 180 frames are 3 s, short of the 4 s delay; the 70 that follow bring it to about 4.17 s, just
  // past it.
  StepFrames(60 * 3);
  EXPECT_FALSE(output().IsMusicPlaying());
  StepFrames(70);
  EXPECT_TRUE(output().IsMusicPlaying());

  music.StopBackgroundMusic();
  // The fade has to be over before the next request, because a request made during a fade does not
  // start the music again.
  ASSERT_GT(SecondsUntilSilent(2), 0);
  music.PlaySoundBackground(4);
  StepFrames(60);
  music.StopBackgroundMusic();
  // The stop came 1 s into the delay; these 5 s run well past the moment the cancelled start was
  // due.
  StepFrames(60 * 5);
  EXPECT_FALSE(output().IsMusicPlaying());
  EXPECT_EQ(Count(AudioCall::Kind::PlayMusic), 1);
}

TEST_F(AudioTest, PlayRequestDuringAFadeLetsTheFadeEndTheMusic) {
  AudioBackground& music = AudioBackground::Instance();
  music.PlaySoundBackground(0);
  music.StopBackgroundMusic();
  // Six frames are 0.1 s, so the request below lands early in the 0.6 s fade, while the source
  // still sounds.
  StepFrames(6);
  music.PlaySoundBackground(0);
  EXPECT_GT(SecondsUntilSilent(2), 0);
  EXPECT_EQ(Count(AudioCall::Kind::PlayMusic), 1);
}

TEST_F(AudioTest, EffectChannelsAreIndependentAndANewSoundCutsTheOneBefore) {
  AudioEffect& fx = AudioEffect::Instance();
  fx.PlaySound("sounds/a.ogg");
  fx.PlaySound_2("sounds/heart.ogg");
  fx.PlaySound("sounds/b.ogg");
  EXPECT_EQ(output().EffectClip(AudioEffect::kFirstChannel), Packaged("sounds/b.ogg"));
  EXPECT_EQ(output().EffectClip(AudioEffect::kSecondChannel), Packaged("sounds/heart.ogg"));

  fx.StopPlaySound_2();
  EXPECT_FALSE(output().IsEffectPlaying(AudioEffect::kSecondChannel));
  EXPECT_EQ(output().EffectClip(AudioEffect::kFirstChannel), Packaged("sounds/b.ogg"));

  fx.PlayButtonSoundEffect();
  EXPECT_EQ(output().EffectClip(AudioEffect::kFirstChannel), Packaged(fx.clickBottom));
  // Effects ignore the music switch.
  engine().preferences().SetInt(AudioBackground::kPreference, 0);
  // The second channel was stopped above, so hearing it now proves a new start with the music
  // preference at 0.
  fx.PlaySound_2("sounds/heart.ogg");
  EXPECT_TRUE(output().IsEffectPlaying(AudioEffect::kSecondChannel));
  // A channel given nothing falls silent.
  fx.PlaySound("");
  EXPECT_FALSE(output().IsEffectPlaying(AudioEffect::kFirstChannel));
}

}  // namespace
