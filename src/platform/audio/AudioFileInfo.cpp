#include "platform/audio/AudioFileInfo.h"

#include <cstring>
#include <vector>

namespace platform {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool HasText(Bytes b, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  return at + n <= b.size() && std::memcmp(b.data() + at, text, n) == 0;
}

std::uint32_t Le32(Bytes b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

std::uint64_t Le64(Bytes b, std::size_t at) { return std::uint64_t(Le32(b, at)) | std::uint64_t(Le32(b, at + 4)) << 32; }

// ---- mp3 ----

struct FrameHeader {
  int version = 0;  // 0: MPEG-1, 1: MPEG-2, 2: MPEG-2.5
  int layer = 0;    // 1..3
  int sampleRate = 0;
  int samples = 0;  // per frame
  std::size_t length = 0;
  bool mono = false;
};

std::optional<FrameHeader> ParseFrameHeader(Bytes b, std::size_t at) {
  if (at + 4 > b.size()) return std::nullopt;
  const std::uint8_t b1 = b[at + 1], b2 = b[at + 2], b3 = b[at + 3];
  if (b[at] != 0xFF || (b1 & 0xE0) != 0xE0) return std::nullopt;
  const int versionBits = (b1 >> 3) & 3, layerBits = (b1 >> 1) & 3;
  const int bitrateIndex = b2 >> 4, rateIndex = (b2 >> 2) & 3;
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
    return std::nullopt;  // reserved values, or free format which we cannot size

  static constexpr int kBitrates[5][14] = {
      {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
      {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
      {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
      {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer I
      {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers II, III
  };
  static constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

  FrameHeader h;
  h.version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
  h.layer = 4 - layerBits;
  const int table = h.version == 0 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
  const long bitrate = kBitrates[table][bitrateIndex - 1] * 1000L;
  h.sampleRate = kRates[h.version][rateIndex];
  const int padding = (b2 >> 1) & 1;
  if (h.layer == 1) {
    h.samples = 384;
    h.length = static_cast<std::size_t>((12 * bitrate / h.sampleRate + padding) * 4);
  } else {
    h.samples = (h.layer == 3 && h.version != 0) ? 576 : 1152;
    h.length = static_cast<std::size_t>(h.samples / 8 * bitrate / h.sampleRate + padding);
  }
  h.mono = (b3 >> 6) == 3;
  return h;
}

bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

bool IsTrailingTag(Bytes b, std::size_t at) {
  return HasText(b, at, "TAG") || HasText(b, at, "APETAGEX") || HasText(b, at, "LYRICS");
}

// A frame sync is only believed when the next frame follows where it should (or the data ends).
std::optional<FrameHeader> ConfirmedFrame(Bytes b, std::size_t at) {
  auto h = ParseFrameHeader(b, at);
  if (!h) return std::nullopt;
  const std::size_t next = at + h->length;
  if (next == b.size() || IsTrailingTag(b, next)) return h;
  auto following = ParseFrameHeader(b, next);
  if (following && SameStream(*h, *following)) return h;
  return std::nullopt;
}

struct TagFrame {
  std::uint64_t trimmedSamples = 0;  // encoder delay and padding, for gapless length
};

// The encoder's "Xing"/"Info"/"VBRI" frame carries no sound; LAME's extension to it says how
// many samples of silence the encoder added at both ends.
std::optional<TagFrame> ReadTagFrame(Bytes b, std::size_t at, const FrameHeader& h) {
  const std::size_t sideInfo = h.version == 0 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
  const std::size_t xing = at + 4 + sideInfo;
  if (HasText(b, at + 36, "VBRI")) return TagFrame{};
  if (!HasText(b, xing, "Xing") && !HasText(b, xing, "Info")) return std::nullopt;
  TagFrame tag;
  if (xing + 8 > b.size()) return tag;
  const std::uint32_t flags = b[xing + 7];
  const std::size_t lame = xing + 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) +
                           (flags & 8 ? 4 : 0);
  if ((HasText(b, lame, "LAME") || HasText(b, lame, "Lavc") || HasText(b, lame, "Lavf")) && lame + 24 <= at + h.length) {
    const std::uint32_t delay = std::uint32_t(b[lame + 21]) << 4 | b[lame + 22] >> 4;
    const std::uint32_t padding = std::uint32_t(b[lame + 22] & 0x0F) << 8 | b[lame + 23];
    tag.trimmedSamples = delay + padding;
  }
  return tag;
}

std::optional<double> Mp3DurationMs(Bytes b) {
  std::size_t at = 0;
  // One or more ID3v2 tags; their size is "syncsafe", seven bits a byte.
  while (HasText(b, at, "ID3") && at + 10 <= b.size()) {
    const std::size_t size = std::size_t(b[at + 6] & 0x7F) << 21 | std::size_t(b[at + 7] & 0x7F) << 14 |
                             std::size_t(b[at + 8] & 0x7F) << 7 | std::size_t(b[at + 9] & 0x7F);
    at += 10 + size + ((b[at + 5] & 0x10) ? 10 : 0);
  }
  std::optional<FrameHeader> stream;
  std::uint64_t samples = 0, trimmed = 0;
  bool first = true;
  while (at + 4 <= b.size()) {
    if (IsTrailingTag(b, at)) break;
    auto h = stream ? ParseFrameHeader(b, at) : std::nullopt;
    if (!h || !SameStream(*h, *stream)) h = ConfirmedFrame(b, at);
    if (!h || (stream && !SameStream(*h, *stream))) {
      ++at;  // junk between frames: look for the next sync
      continue;
    }
    if (at + h->length > b.size()) break;  // a cut-off last frame does not play
    if (!stream) stream = h;
    std::optional<TagFrame> tag = first ? ReadTagFrame(b, at, *h) : std::nullopt;
    if (tag) trimmed = tag->trimmedSamples;
    else samples += static_cast<std::uint64_t>(h->samples);
    first = false;
    at += h->length;
  }
  if (!stream || samples == 0) return std::nullopt;
  if (trimmed < samples) samples -= trimmed;
  return static_cast<double>(samples) * 1000.0 / stream->sampleRate;
}

// ---- wav ----

std::optional<double> WavDurationMs(Bytes b) {
  std::uint32_t byteRate = 0;
  std::optional<std::uint64_t> dataSize;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = Le32(b, at + 4);
    const std::size_t body = at + 8;
    if (HasText(b, at, "fmt ") && size >= 16 && body + 16 <= b.size()) {
      byteRate = Le32(b, body + 8);
      if (byteRate == 0) byteRate = Le32(b, body + 4) * (std::uint32_t(b[body + 12]) | std::uint32_t(b[body + 13]) << 8);
    } else if (HasText(b, at, "data")) {
      // Streamed files leave the size at 0 or 0xFFFFFFFF; the bytes present are what plays.
      const std::uint64_t present = b.size() - body;
      dataSize = (size == 0 || size > present) ? present : size;
      break;
    }
    at = body + size + (size & 1);
  }
  if (byteRate == 0 || !dataSize) return std::nullopt;
  return static_cast<double>(*dataSize) * 1000.0 / byteRate;
}

// ---- ogg ----

// One logical stream of a chained file: its codec's clock and the last granule position seen.
struct OggLink {
  std::uint32_t serial = 0;
  std::uint32_t rate = 0;
  std::uint64_t skip = 0;  // Opus pre-skip
  std::uint64_t granule = 0;
};

// The codec of a stream from its first packet: false when it is neither Vorbis nor Opus.
bool ReadIdPacket(Bytes b, std::size_t packet, OggLink& link) {
  if (HasText(b, packet, "\x01vorbis") && packet + 16 <= b.size()) {
    link.rate = Le32(b, packet + 12);
    return true;
  }
  if (!HasText(b, packet, "OpusHead") || packet + 12 > b.size()) return false;
  link.rate = 48000;  // Opus granules always count 48 kHz samples
  link.skip = std::uint64_t(b[packet + 10]) | std::uint64_t(b[packet + 11]) << 8;
  return true;
}

// Walks the pages from the start: a file may be several streams one after the other (a chained
// file), each starting again from granule 0, and plays for the sum of their lengths. Damage is
// passed over by looking for the next page, as Ogg readers do.
std::optional<AudioFileInfo> ProbeOgg(Bytes b) {
  AudioFileInfo info{AudioFormat::Ogg, std::nullopt};
  if (b.size() < 28) return std::nullopt;
  std::vector<OggLink> links;
  std::size_t at = 0;
  while (at + 27 <= b.size()) {
    if (!HasText(b, at, "OggS")) {
      ++at;
      continue;
    }
    const std::size_t segments = b[at + 26];
    std::size_t body = at + 27 + segments;
    if (body > b.size()) break;
    std::size_t length = 0;
    for (std::size_t k = 0; k < segments; ++k) length += b[at + 27 + k];
    const bool firstPage = (b[at + 5] & 0x02) != 0;
    const std::uint32_t serial = Le32(b, at + 14);
    if (firstPage) {
      OggLink link;
      link.serial = serial;
      // Streams of another codec (a picture, a video) beside ours are left out.
      if (ReadIdPacket(b, body, link)) {
        if (link.rate == 0) return std::nullopt;
        links.push_back(link);
      } else if (links.empty() && at == 0) {
        return info;
      }
    } else if (!links.empty() && serial == links.back().serial) {
      const std::uint64_t granule = Le64(b, at + 6);
      if (granule != ~std::uint64_t(0)) links.back().granule = granule;
    }
    at = body + length;
  }
  if (links.empty()) return info;
  double ms = 0;
  for (const OggLink& link : links)
    ms += static_cast<double>(link.granule > link.skip ? link.granule - link.skip : 0) * 1000.0 / link.rate;
  info.durationMs = ms;
  return info;
}

}  // namespace

std::optional<AudioFileInfo> ProbeAudio(std::span<const std::uint8_t> bytes) {
  if (HasText(bytes, 0, "RIFF") && HasText(bytes, 8, "WAVE")) {
    auto ms = WavDurationMs(bytes);
    if (!ms) return std::nullopt;
    return AudioFileInfo{AudioFormat::Wav, ms};
  }
  if (HasText(bytes, 0, "OggS")) return ProbeOgg(bytes);
  auto ms = Mp3DurationMs(bytes);
  if (!ms) return std::nullopt;
  return AudioFileInfo{AudioFormat::Mp3, ms};
}

}  // namespace platform
