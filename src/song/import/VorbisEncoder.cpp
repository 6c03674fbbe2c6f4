/*
 * Feeds the samples to libvorbis block by block and collects the resulting Ogg pages in one byte
 * vector. The order of calls is fixed: set up the encoder, write the three header packets, send
 * the audio, then signal the end. Drain runs after each block and moves finished packets into the
 * Ogg stream and full pages into the output. VorbisState releases the library state on either
 * return path.
 */
#include "song/import/VorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace Vellora::KeyRush::Import {
namespace {

constexpr size_t kBlockFrames = 4096;

// libvorbis and libogg state, released in the order they were made.
struct VorbisState {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  // These flags tell the destructor what was set up: when the encoder refuses the settings, just
  // info and comment are there to be cleared.
  bool dspReady = false;
  bool streamReady = false;

  VorbisState() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~VorbisState() {
    if (streamReady) ogg_stream_clear(&stream);
    if (dspReady) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  // The libvorbis structs hold pointers to one another, and a copy would release the same memory a
  // second time.
  VorbisState(const VorbisState&) = delete;
  VorbisState& operator=(const VorbisState&) = delete;
};

void Append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Every packet the encoder has ready, into pages.
void Drain(VorbisState& v, std::vector<uint8_t>& out) {
  ogg_packet packet;
  ogg_page page;
  while (vorbis_analysis_blockout(&v.dsp, &v.block) == 1) {
    vorbis_analysis(&v.block, nullptr);
    vorbis_bitrate_addblock(&v.block);
    while (vorbis_bitrate_flushpacket(&v.dsp, &packet)) {
      // A packet does not always complete a page; what is left waits in the stream for later
      // packets or the final flush.
      ogg_stream_packetin(&v.stream, &packet);
      while (ogg_stream_pageout(&v.stream, &page)) Append(out, page);
    }
  }
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeVorbisStream(std::span<const float> stereo, const VorbisSettings& settings,
                                                       std::string* error) {
  VorbisState v;
  if (vorbis_encode_init_vbr(&v.info, 2, settings.sampleRate, settings.quality) != 0) {
    if (error) *error = "the Ogg Vorbis encoder refuses " + std::to_string(settings.sampleRate) + " Hz";
    return std::nullopt;
  }
  vorbis_comment_add_tag(&v.comment, "ENCODER", "Key Rush");
  vorbis_analysis_init(&v.dsp, &v.info);
  vorbis_block_init(&v.dsp, &v.block);
  v.dspReady = true;
  ogg_stream_init(&v.stream, static_cast<int>(settings.serial));
  v.streamReady = true;

  std::vector<uint8_t> out;
  out.reserve(stereo.size() / 4 + 8192);
  ogg_packet id, comments, codebooks;
  vorbis_analysis_headerout(&v.dsp, &v.comment, &id, &comments, &codebooks);
  ogg_stream_packetin(&v.stream, &id);
  ogg_stream_packetin(&v.stream, &comments);
  ogg_stream_packetin(&v.stream, &codebooks);
  ogg_page page;
  // The audio starts on a page of its own, as Ogg readers expect.
  while (ogg_stream_flush(&v.stream, &page)) Append(out, page);

  // An odd last sample is left out. With no frames the loop is skipped, and the stream still gets
  // its headers and its end.
  const size_t frames = stereo.size() / 2;
  for (size_t at = 0; at < frames; at += kBlockFrames) {
    // n is at least 1 here, which matters because a count of 0 tells libvorbis that the input has
    // ended.
    const size_t n = std::min(kBlockFrames, frames - at);
    float** buffer = vorbis_analysis_buffer(&v.dsp, static_cast<int>(n));
    const float* from = stereo.data() + 2 * at;
    for (size_t i = 0; i < n; ++i) {
      buffer[0][i] = from[2 * i];
      buffer[1][i] = from[2 * i + 1];
    }
    vorbis_analysis_wrote(&v.dsp, static_cast<int>(n));
    Drain(v, out);
  }
  vorbis_analysis_wrote(&v.dsp, 0);  // the end of the stream
  Drain(v, out);
  while (ogg_stream_flush(&v.stream, &page)) Append(out, page);
  return out;
}

}  // namespace Vellora::KeyRush::Import
