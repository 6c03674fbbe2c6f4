#pragma once
// Cheap look at an audio file's content: which format it is and how long it plays, without
// decoding. mp3 walks the frame headers (an ID3v2 tag in front is skipped), wav reads its chunk
// sizes, Ogg Vorbis and Opus read each stream's sample rate and last granule position (a chained
// file plays its streams one after the other).
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

enum class AudioFormat { Mp3, Wav, Ogg };

struct AudioFileInfo {
  AudioFormat format = AudioFormat::Mp3;
  // Unset when the format does not tell (an Ogg stream of another codec).
  std::optional<double> durationMs;
};

// nullopt when the bytes are none of these formats or too damaged to play.
std::optional<AudioFileInfo> ProbeAudio(std::span<const std::uint8_t> bytes);

}  // namespace platform
