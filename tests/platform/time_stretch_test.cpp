// Practice music: a recording stretched in time keeps its pitch and lasts as long as its speed says.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "platform/audio/stretch/TimeStretch.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"

namespace {

platform::StereoPcm Tone(double hz, double seconds, int rate = 44100) {
  platform::StereoPcm pcm;
  pcm.sampleRate = rate;
  const auto frames = static_cast<size_t>(seconds * rate);
  for (size_t i = 0; i < frames; ++i) {
    const float v = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    pcm.samples.push_back(v);
    pcm.samples.push_back(v);
  }
  return pcm;
}

// The strongest frequency of the left channel over [from, from + n) frames: a DFT scan, refined by
// fitting a parabola through the peak and its neighbours.
double PeakHz(const platform::StereoPcm& pcm, size_t from, size_t n) {
  auto power = [&](double hz) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
      const double x = pcm.samples[2 * (from + i)] * window;
      const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / pcm.sampleRate;
      re += x * std::cos(phase);
      im -= x * std::sin(phase);
    }
    return re * re + im * im;
  };
  double best = 0, bestPower = -1;
  for (double hz = 300; hz <= 600; hz += 1) {
    const double p = power(hz);
    if (p > bestPower) {
      bestPower = p;
      best = hz;
    }
  }
  const double a = power(best - 1), b = bestPower, c = power(best + 1);
  return best + 0.5 * (a - c) / (a - 2 * b + c);
}

TEST(TimeStretchTest, ATone440AtThreeQuartersKeepsItsPitchAndLastsFourThirdsAsLong) {
  const platform::StereoPcm tone = Tone(440, 3);
  for (double speed : {0.75, 0.5}) {
    const std::optional<platform::StereoPcm> slow = platform::TimeStretch(tone, speed);
    ASSERT_TRUE(slow) << speed;
    EXPECT_NEAR(slow->Seconds(), tone.Seconds() / speed, 0.01) << speed;
    // Away from both ends, where the stretch settles in and out.
    const size_t middle = slow->samples.size() / 4;
    EXPECT_NEAR(PeakHz(*slow, middle, 16384), 440, 1) << speed;
    // And it is a tone, not silence.
    double energy = 0;
    for (size_t i = middle; i < middle + 4096; ++i) energy += slow->samples[2 * i] * slow->samples[2 * i];
    EXPECT_GT(energy / 4096, 0.05) << speed;
  }
}

TEST(TimeStretchTest, GivingUpOrAnUnplayableSpeedGivesNothing) {
  const platform::StereoPcm tone = Tone(440, 1);
  EXPECT_FALSE(platform::TimeStretch(tone, 0.75, [](float) { return false; }));
  EXPECT_FALSE(platform::TimeStretch(tone, 0));
  EXPECT_FALSE(platform::TimeStretch(tone, 10));
}

TEST(TimeStretchTest, RecordingsDecodeAndOtherFilesAreRefused) {
  const std::filesystem::path audio = std::filesystem::path(KEYRUSH_TEST_FIXTURES) / "audio";
  std::string why;
  for (const auto& [file, seconds] : {std::pair{"vbr_22k_id3_2s.mp3", 2.0}, std::pair{"vorbis_22k_1_25s.ogg", 1.25}}) {
    const auto pcm = platform::DecodeAudioFile(audio / file, &why);
    ASSERT_TRUE(pcm) << file << ": " << why;
    EXPECT_NEAR(pcm->Seconds(), seconds, 0.06) << file;
  }
  EXPECT_FALSE(platform::DecodeAudioFile(audio / "tone_8k_0_75s.wav", &why));
  EXPECT_FALSE(platform::DecodeAudioFile(audio / "missing.mp3", &why));
  EXPECT_NE(why.find("missing.mp3"), std::string::npos);
}

TEST(TimeStretchTest, ARecordingLongerThanTheLimitIsRefusedWhileItDecodes) {
  const std::filesystem::path audio = std::filesystem::path(KEYRUSH_TEST_FIXTURES) / "audio";
  for (const char* file : {"cbr_44k_1s.mp3", "vorbis_22k_1_25s.ogg"}) {
    std::string why;
    EXPECT_FALSE(platform::DecodeAudioFile(audio / file, &why, 0.5)) << file;
    EXPECT_NE(why.find("lasts longer than"), std::string::npos) << file << ": " << why;
    EXPECT_TRUE(platform::DecodeAudioFile(audio / file, &why, 2)) << file << ": " << why;
  }
}

class TimeStretchFileTest : public testing_support::EngineFixture {};

// An MP3 recording damaged in the middle (a bad copy, a patched-up download) decodes on past the
// damage, as players play it (the Ogg reader goes on after a hole the same way).
TEST_F(TimeStretchFileTest, ADamagedStretchInsideAnMp3IsSkipped) {
  auto bytes = platform::ReadWholeFile(std::filesystem::path(KEYRUSH_TEST_FIXTURES) / "audio" / "cbr_44k_1s.mp3");
  ASSERT_TRUE(bytes);
  // Noise over more than 1 KiB, several frames of the stream, a third of the way in.
  const size_t at = bytes->size() / 3;
  for (size_t i = at; i < at + 1600; ++i) (*bytes)[i] = static_cast<uint8_t>(i * 7);
  const auto damaged = dataDir() / "damaged.mp3";
  ASSERT_TRUE(engine().storage().WriteAtomic(damaged, *bytes));
  std::string why;
  const auto pcm = platform::DecodeAudioFile(damaged, &why);
  ASSERT_TRUE(pcm) << why;
  EXPECT_GT(pcm->Seconds(), 0.5);
  EXPECT_LE(pcm->Seconds(), 1.0);
}

}  // namespace
