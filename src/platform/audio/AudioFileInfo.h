#pragma once
// Cheap look at an audio file's content: which format it is and how long it plays, without
// decoding. mp3 walks the frame headers (an ID3v2 tag in front is skipped), wav reads its chunk
// sizes, Ogg Vorbis and Opus read the sample rate and the last page's granule position.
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
