/*
 * Decodes MP3 and Ogg Vorbis files to interleaved stereo floats and changes the tempo of such
 * audio while its pitch stays. DecodeAudioFile looks at the first four bytes to choose a decoder;
 * both decoders append block by block to a StereoPcm and check its length after each block, so a
 * file that is too long is refused before it is fully decoded. TimeStretch works on the decoded
 * result, feeding SoundTouch a block and draining it before the next. Problems in decoding come
 * back as nullopt through Fail, with the reason in `error` when the caller passed one.
 */
#include "platform/audio/stretch/TimeStretch.h"

#include <mpg123.h>
#include <soundtouch/SoundTouch.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// Returns the empty result itself, so a caller can report and leave in one statement; `error` may
// be null.
std::optional<StereoPcm> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

// Appends `frames` frames of `channels` interleaved channels as stereo.
void AppendStereo(StereoPcm& out, const float* in, size_t frames, int channels) {
  for (size_t f = 0; f < frames; ++f) {
    const float left = in[f * static_cast<size_t>(channels)];
    // Of more than two channels the first two are kept and the rest dropped.
    const float right = channels > 1 ? in[f * static_cast<size_t>(channels) + 1] : left;
    out.samples.push_back(left);
    out.samples.push_back(right);
  }
}

std::optional<StereoPcm> TooLong(const std::filesystem::path& file, double maxSeconds, std::string* error) {
  return Fail(error, file.string() + " lasts longer than " + std::to_string(std::lround(maxSeconds)) + " s");
}

// Whether `out` holds more than `maxSeconds` of audio.
bool Over(const StereoPcm& out, double maxSeconds) {
  // Two samples make a frame: at 44100 Hz and 1800 s the limit is 79380000 frames, and a recording
  // of exactly that length still passes.
  return static_cast<double>(out.samples.size() / 2) > maxSeconds * out.sampleRate;
}

std::optional<StereoPcm> DecodeMp3(const std::filesystem::path& file, double maxSeconds, std::string* error) {
  // mpg123_init sets up the whole library, so it runs once per process even when several threads
  // decode at the same time.
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  int err = MPG123_OK;
  // The deleter frees the handle on each early return below.
  std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> h(mpg123_new(nullptr, &err), &mpg123_delete);
  if (!h) return Fail(error, std::string("mpg123: ") + mpg123_plain_strerror(err));
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Past damage in the middle the decoder looks for the next frame however far it is, as players
  // do; its default gives up after 1 KiB and with it the whole recording.
  mpg123_param(h.get(), MPG123_RESYNC_LIMIT, -1, 0);
  if (mpg123_open(h.get(), file.string().c_str()) != MPG123_OK)
    return Fail(error, "cannot open " + file.string() + ": " + mpg123_strerror(h.get()));
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1)
    return Fail(error, file.string() + " is not MPEG audio");
  // 16-bit samples at the file's own rate and channels, as the decoder gives them by default.
  mpg123_format_none(h.get());
  mpg123_format(h.get(), rate, channels, MPG123_ENC_SIGNED_16);
  StereoPcm out;
  out.sampleRate = static_cast<int>(rate);
  std::vector<int16_t> buffer(8192);
  std::vector<float> floats;
  for (;;) {
    size_t done = 0;
    const int r = mpg123_read(h.get(), buffer.data(), buffer.size() * sizeof(int16_t), &done);
    // `done` counts bytes, so the last, shorter block shrinks `floats` to what was really read.
    floats.resize(done / sizeof(int16_t));
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = static_cast<float>(buffer[i]) / 32768.f;
    // The samples are taken before `r` is looked at, because a read that ends the stream or
    // reports an error can still have delivered some.
    AppendStereo(out, floats.data(), floats.size() / static_cast<size_t>(channels), channels);
    if (Over(out, maxSeconds)) return TooLong(file, maxSeconds, error);
    if (r == MPG123_DONE) break;
    // A notice that the output format is now known, not a failure.
    if (r == MPG123_NEW_FORMAT) continue;
    if (r != MPG123_OK) return Fail(error, file.string() + ": " + mpg123_strerror(h.get()));
  }
  if (out.samples.empty()) return Fail(error, file.string() + " holds no audio");
  return out;
}

std::optional<StereoPcm> DecodeVorbis(const std::filesystem::path& file, double maxSeconds, std::string* error) {
  OggVorbis_File vf;
  if (ov_fopen(file.string().c_str(), &vf) != 0) return Fail(error, file.string() + " is not Ogg Vorbis");
  StereoPcm out;
  out.sampleRate = static_cast<int>(ov_info(&vf, -1)->rate);
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    // The library owns the planes behind `pcm` and reuses them on the next read, so they are
    // copied out at once. `frames` counts samples per channel, at most 4096 here.
    const long frames = ov_read_float(&vf, &pcm, 4096, &section);
    if (frames == 0) break;
    if (frames < 0) continue;  // a hole in the stream: go on after it
    // A chained file can change its channel count between sections, so the info is fetched for the
    // section just read.
    const vorbis_info* info = ov_info(&vf, section);
    for (long f = 0; f < frames; ++f) {
      out.samples.push_back(pcm[0][f]);
      out.samples.push_back(info->channels > 1 ? pcm[1][f] : pcm[0][f]);
    }
    if (Over(out, maxSeconds)) {
      // OggVorbis_File has no owner to clean it up, so each way out after a successful open clears
      // it by hand.
      ov_clear(&vf);
      return TooLong(file, maxSeconds, error);
    }
  }
  ov_clear(&vf);
  if (out.samples.empty()) return Fail(error, file.string() + " holds no audio");
  return out;
}

}  // namespace

std::optional<StereoPcm> DecodeAudioFile(const std::filesystem::path& file, std::string* error, double maxSeconds) {
  char magic[4] = {};
  if (FILE* f = std::fopen(file.string().c_str(), "rb")) {
    const size_t n = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    // `magic` has no terminator, hence the explicit length. Whatever does not start with this
    // mark, a file under four bytes included, is left to the MP3 decoder to accept or refuse.
    if (n == sizeof magic && std::string(magic, 4) == "OggS") return DecodeVorbis(file, maxSeconds, error);
    return DecodeMp3(file, maxSeconds, error);
  }
  return Fail(error, "cannot read " + file.string());
}

std::optional<StereoPcm> TimeStretch(const StereoPcm& in, double speed, const std::function<bool(float)>& progress) {
  // Written as a negated range so that a NaN speed, which fails both comparisons, is refused too.
  if (!(speed >= 0.25 && speed <= 4) || in.sampleRate <= 0) return std::nullopt;
  soundtouch::SoundTouch st;
  st.setSampleRate(static_cast<unsigned>(in.sampleRate));
  st.setChannels(2);
  st.setTempo(speed);
  st.setPitch(1.0);
  StereoPcm out;
  out.sampleRate = in.sampleRate;
  out.samples.reserve(static_cast<size_t>(static_cast<double>(in.samples.size()) / speed) + 8192);
  const size_t frames = in.samples.size() / 2;
  constexpr size_t kBlock = 16384;
  // kBlock counts frames, and each takes two floats.
  std::vector<float> buffer(kBlock * 2);
  auto drain = [&] {
    for (unsigned got; (got = st.receiveSamples(buffer.data(), kBlock)) > 0;)
      out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + 2 * got);
  };
  for (size_t at = 0; at < frames; at += kBlock) {
    const size_t n = std::min(kBlock, frames - at);
    st.putSamples(in.samples.data() + 2 * at, static_cast<unsigned>(n));
    drain();
    // The last block makes at + n equal to frames, so the share ends at exactly 1: 40000 frames
    // report about 0.41, 0.82 and 1.
    if (progress && !progress(static_cast<float>(at + n) / static_cast<float>(frames))) return std::nullopt;
  }
  st.flush();
  drain();
  // The flush pads with silence past the stretched length: cut it to the length asked for.
  const auto want = static_cast<size_t>(static_cast<double>(frames) / speed + 0.5);
  if (out.samples.size() > 2 * want) out.samples.resize(2 * want);
  return out;
}

}  // namespace platform
