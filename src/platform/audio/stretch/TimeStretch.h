#pragma once
// Music played slower with its pitch kept, for practice: decoded recordings (MP3 through libmpg123,
// Ogg Vorbis through libvorbisfile) stretched in time by SoundTouch (LGPL-2.1, linked as a shared
// library).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Interleaved stereo samples, -1 to 1.
struct StereoPcm {
  int sampleRate = 44100;
  std::vector<float> samples;
  double Seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size() / 2) / sampleRate : 0; }
};

// Longer recordings are refused: decoded, and stretched to twice their length, they would take
// gigabytes (a small file of a low bit rate can hold hours).
constexpr double kMaxDecodedSeconds = 30 * 60;

// The whole of an MP3 or Ogg Vorbis file; mono is doubled to both sides. Nullopt, with the reason,
// for any other file, a damaged one or one longer than `maxSeconds`.
std::optional<StereoPcm> DecodeAudioFile(const std::filesystem::path& file, std::string* error = nullptr,
                                         double maxSeconds = kMaxDecodedSeconds);

// `speed`: song time per real time (0.5 lasts twice as long), 0.25 to 4. `progress` hears the share
// done (0 to 1) now and then and may return false to give up (then nullopt).
std::optional<StereoPcm> TimeStretch(const StereoPcm& in, double speed,
                                     const std::function<bool(float)>& progress = {});

}  // namespace platform
