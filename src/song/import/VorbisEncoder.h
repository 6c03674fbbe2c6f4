#pragma once
// One complete Ogg Vorbis stream (headers, audio, end of stream) from interleaved stereo samples,
// through libvorbis. Streams with different serial numbers laid end to end make one chained file,
// which Ogg readers play as one piece of music: so parts of a song can be encoded side by side.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Vellora::KeyRush::Import {

struct VorbisSettings {
  int sampleRate = 44100;
  float quality = 0.3f;  // libvorbis's variable bit rate scale, -0.1 to 1
  uint32_t serial = 1;   // distinct for each stream of a chained file
};

// Nullopt, with the reason in `error`, when libvorbis refuses the settings.
std::optional<std::vector<uint8_t>> EncodeVorbisStream(std::span<const float> stereo, const VorbisSettings& settings,
                                                       std::string* error = nullptr);

}  // namespace Vellora::KeyRush::Import
