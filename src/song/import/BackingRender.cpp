#include "song/import/BackingRender.h"

#include <fluidsynth.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Vellora::KeyRush::Import {
namespace {

constexpr int kBlockFrames = 4096;
constexpr double kReleaseTailSeconds = 1.5;

// libsndfile writes into this buffer through its virtual I/O.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  sf_count_t at = 0;
};

sf_count_t VioLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->at : static_cast<sf_count_t>(f->bytes.size());
  f->at = std::max<sf_count_t>(0, base + offset);
  return f->at;
}
sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const sf_count_t n = std::clamp<sf_count_t>(static_cast<sf_count_t>(f->bytes.size()) - f->at, 0, count);
  if (n > 0) std::memcpy(ptr, f->bytes.data() + f->at, static_cast<size_t>(n));
  f->at += n;
  return n;
}
sf_count_t VioWrite(const void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto end = static_cast<size_t>(f->at + count);
  if (end > f->bytes.size()) f->bytes.resize(end);
  std::memcpy(f->bytes.data() + f->at, ptr, static_cast<size_t>(count));
  f->at += count;
  return count;
}
sf_count_t VioTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

// Drops the tune's notes on their way from the file player to the synthesizer. The player hands
// an event over a few ticks after it is due, so note-ons are matched within a tolerance.
struct TuneFilter {
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;
  bool muteChannel = false;
  int channel = -1;
  uint64_t tolerance = 4;
  std::map<std::pair<int, int>, std::vector<uint64_t>> starts;  // (channel, key) -> note-on ticks, sorted
  std::map<std::pair<int, int>, int> muted;                     // note-offs still to drop

  // Entries stay: the game's own layout sounds each tune note twice, once in each track.
  bool IsTuneOn(int ch, int key, uint64_t now) const {
    auto it = starts.find({ch, key});
    if (it == starts.end()) return false;
    const auto& ticks = it->second;
    auto at = std::lower_bound(ticks.begin(), ticks.end(), now > tolerance ? now - tolerance : 0);
    if (at == ticks.end() || *at > now + tolerance) return false;
    return true;
  }

  static int Handle(void* data, fluid_midi_event_t* event) {
    auto& f = *static_cast<TuneFilter*>(data);
    const int type = fluid_midi_event_get_type(event);
    const int ch = fluid_midi_event_get_channel(event);
    if (type == 0x90 || type == 0x80) {
      const int key = fluid_midi_event_get_key(event);
      const bool on = type == 0x90 && fluid_midi_event_get_velocity(event) > 0;
      if (f.muteChannel) {
        if (ch == f.channel) return FLUID_OK;
      } else if (on) {
        const auto now = static_cast<uint64_t>(std::max(0, fluid_player_get_current_tick(f.player)));
        if (f.IsTuneOn(ch, key, now)) {
          ++f.muted[{ch, key}];
          return FLUID_OK;
        }
      } else if (auto m = f.muted.find({ch, key}); m != f.muted.end() && m->second > 0) {
        --m->second;
        return FLUID_OK;
      }
    }
    return fluid_synth_handle_midi_event(f.synth, event);
  }
};

struct FluidObjects {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;
  ~FluidObjects() {
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

// FluidSynth's own warnings (a preset missing on a channel and the like) would flood the log.
void QuietFluidSynth() {
  static const bool once = [] {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    return true;
  }();
  (void)once;
}

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

namespace {

constexpr double kPrerollSeconds = 4;
constexpr double kPieceSeconds = 16;
// Pieces overlap by this much and are cross-faded: a piece's notes come up to a millisecond off
// the one before (the file player keeps time in whole milliseconds).
constexpr int kOverlapFrames = 1024;

struct Piece {
  double start = 0;  // seconds of the song
  double end = 0;    // 0: until the file player is done, then the release tail
  std::vector<float> samples;  // interleaved stereo
  std::string error;
};

// One piece of the song on a synthesizer of its own.
// `report`: this piece tells the progress of all of them.
bool RenderPiece(std::span<const uint8_t> midi, const RenderOptions& options, Piece& piece,
                 std::atomic<int64_t>& framesDone, bool report, int64_t expected) {
  FluidObjects fl;
  fl.settings = new_fluid_settings();
  fluid_settings_setnum(fl.settings, "synth.sample-rate", options.sampleRate);
  fluid_settings_setint(fl.settings, "synth.threadsafe-api", 0);
  // The player follows the samples rendered, not the wall clock.
  fluid_settings_setstr(fl.settings, "player.timing-source", "sample");
  fl.synth = new_fluid_synth(fl.settings);
  if (!fl.synth || fluid_synth_sfload(fl.synth, options.soundFont.c_str(), 1) == FLUID_FAILED)
    return Fail(&piece.error, "cannot load the sound font " + options.soundFont);
  fl.player = new_fluid_player(fl.synth);
  if (!fl.player || fluid_player_add_mem(fl.player, midi.data(), midi.size()) != FLUID_OK)
    return Fail(&piece.error, "the synthesizer cannot read the file");

  TuneFilter filter;
  filter.synth = fl.synth;
  filter.player = fl.player;
  if (options.mute) {
    filter.muteChannel = options.mute->ownsChannel && options.mute->channel >= 0;
    filter.channel = options.mute->channel;
    filter.tolerance = std::max<uint64_t>(4, options.division / 16);
    for (const TuneNote& n : options.mute->notes) filter.starts[{n.channel, n.key}].push_back(n.on);
    for (auto& [key, ticks] : filter.starts) std::sort(ticks.begin(), ticks.end());
    fluid_player_set_playback_callback(fl.player, &TuneFilter::Handle, &filter);
  }
  // Frames rendered before the piece starts, to be thrown away. The player seeks only before it
  // plays.
  int64_t skip = 0;
  if (piece.start > 0 && options.tempos) {
    const uint64_t from = options.tempos->TickAt(std::max(0.0, piece.start - kPrerollSeconds));
    if (fluid_player_seek(fl.player, static_cast<int>(std::min<uint64_t>(from, INT32_MAX))) != FLUID_OK)
      return Fail(&piece.error, "the synthesizer cannot start inside the song");
    skip = std::llround((piece.start - options.tempos->Seconds(from)) * options.sampleRate);
  }
  fluid_player_play(fl.player);
  const int64_t wanted = piece.end > 0 ? std::llround((piece.end - piece.start) * options.sampleRate) + kOverlapFrames : -1;
  const auto tail = static_cast<int64_t>(kReleaseTailSeconds * options.sampleRate);
  int64_t tailLeft = tail;
  std::vector<float> block(static_cast<size_t>(kBlockFrames) * 2);
  if (wanted > 0) piece.samples.reserve(static_cast<size_t>(wanted) * 2);
  int64_t kept = 0;
  while (wanted > 0 ? kept < wanted : tailLeft > 0) {
    if (options.cancel && options.cancel->load()) return Fail(&piece.error, "cancelled");
    const bool playing = fluid_player_get_status(fl.player) == FLUID_PLAYER_PLAYING &&
                         (options.lengthSeconds <= 0 || piece.start + static_cast<double>(kept) / options.sampleRate <
                                                            options.lengthSeconds);
    int frames = kBlockFrames;
    if (skip > 0) frames = static_cast<int>(std::min<int64_t>(skip, kBlockFrames));
    else if (wanted > 0) frames = static_cast<int>(std::min<int64_t>(wanted - kept, kBlockFrames));
    if (fluid_synth_write_float(fl.synth, frames, block.data(), 0, 2, block.data(), 1, 2) != FLUID_OK)
      return Fail(&piece.error, "the synthesizer stopped");
    if (skip > 0) {
      skip -= frames;
      continue;
    }
    piece.samples.insert(piece.samples.end(), block.begin(), block.begin() + 2 * frames);
    kept += frames;
    const int64_t done = framesDone += frames;
    if (report && options.onProgress && kept % (kBlockFrames * 32) == 0)
      options.onProgress(std::min(1.f, static_cast<float>(done) / static_cast<float>(expected)));
    if (wanted < 0 && !playing) tailLeft -= frames;
  }
  return true;
}

// Ogg Vorbis into memory, fed piece by piece in song order.
class Encoder {
 public:
  Encoder(int sampleRate, std::string* error) : error_(error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    sf_ = sf_open_virtual(&vio_, SFM_WRITE, &info, &file_);
    if (!sf_) {
      Fail(error_, std::string("cannot start the Ogg Vorbis encoder: ") + sf_strerror(nullptr));
      return;
    }
    double quality = 0.3;
    sf_command(sf_, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  }
  ~Encoder() {
    if (sf_) sf_close(sf_);
  }
  bool ok() const { return sf_ && ok_; }
  // In blocks: the Vorbis encoder does not take a whole song in one write.
  void Write(const std::vector<float>& samples) {
    const auto frames = static_cast<sf_count_t>(samples.size() / 2);
    for (sf_count_t at = 0; ok() && at < frames; at += kBlockFrames) {
      const sf_count_t n = std::min<sf_count_t>(kBlockFrames, frames - at);
      if (sf_writef_float(sf_, samples.data() + 2 * at, n) != n)
        ok_ = Fail(error_, std::string("the encoder stopped: ") + sf_strerror(sf_));
    }
  }
  std::vector<uint8_t> Finish() {
    if (sf_) sf_close(sf_);
    sf_ = nullptr;
    return std::move(file_.bytes);
  }

 private:
  std::string* error_;
  MemoryFile file_;
  SF_VIRTUAL_IO vio_{VioLength, VioSeek, VioRead, VioWrite, VioTell};
  SNDFILE* sf_ = nullptr;
  bool ok_ = true;
};

}  // namespace

std::optional<RenderedAudio> RenderMidi(std::span<const uint8_t> midi, const RenderOptions& options, std::string* error) {
  if (options.soundFont.empty()) return Fail(error, "no General MIDI sound font"), std::nullopt;
  QuietFluidSynth();
  // Pieces of 16 s, rendered by the threads in song order while this one encodes the finished ones;
  // the last piece runs on into the release. Without tempos or a length, one piece.
  const double length = options.lengthSeconds;
  const int count = options.tempos && length > 0 ? std::max(1, static_cast<int>(std::ceil(length / kPieceSeconds))) : 1;
  std::vector<Piece> pieces(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    pieces[static_cast<size_t>(k)].start = length * k / count;
    pieces[static_cast<size_t>(k)].end = k + 1 < count ? length * (k + 1) / count : 0;
  }
  const int threads = std::clamp(options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency()),
                                 1, std::min(8, count));
  const int64_t expected = std::max<int64_t>(1, std::llround((length + kReleaseTailSeconds) * options.sampleRate));
  std::atomic<int64_t> framesDone{0};
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<int> state(pieces.size(), 0);  // 0 waiting, 1 rendered, -1 failed
  auto work = [&] {
    for (int k; !failed && (k = next++) < count;) {
      const bool ok = RenderPiece(midi, options, pieces[static_cast<size_t>(k)], framesDone, false, expected);
      if (!ok) failed = true;
      std::lock_guard lock(mutex);
      state[static_cast<size_t>(k)] = ok ? 1 : -1;
      finished.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) workers.emplace_back(work);

  Encoder encoder(options.sampleRate, error);
  double seconds = 0;
  std::string pieceError;
  std::vector<float> carried;
  for (size_t k = 0; k < pieces.size() && encoder.ok(); ++k) {
    {
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return state[k] != 0 || failed; });
      if (state[k] != 1) {
        for (const Piece& p : pieces)
          if (!p.error.empty()) pieceError = p.error;
        break;
      }
    }
    std::vector<float>& samples = pieces[k].samples;
    // The overlap carried from the piece before fades out as this one fades in.
    const size_t fade = std::min(carried.size(), samples.size());
    for (size_t i = 0; i < fade; ++i) {
      const float w = static_cast<float>(i / 2) / static_cast<float>(fade / 2);
      samples[i] = samples[i] * w + carried[i] * (1 - w);
    }
    carried.clear();
    if (k + 1 < pieces.size() && samples.size() >= 2 * kOverlapFrames) {
      carried.assign(samples.end() - 2 * kOverlapFrames, samples.end());
      samples.resize(samples.size() - 2 * kOverlapFrames);
    }
    encoder.Write(samples);
    seconds += static_cast<double>(samples.size() / 2) / options.sampleRate;
    std::vector<float>().swap(samples);
    if (options.onProgress) options.onProgress(std::min(1.f, static_cast<float>(framesDone.load()) / static_cast<float>(expected)));
  }
  failed = failed || !encoder.ok();
  for (auto& w : workers) w.join();
  if (failed) {
    for (const Piece& p : pieces)
      if (!p.error.empty() && pieceError.empty()) pieceError = p.error;
    if (!pieceError.empty()) Fail(error, pieceError);
    return std::nullopt;
  }
  RenderedAudio audio;
  audio.ogg = encoder.Finish();
  audio.seconds = seconds;
  if (options.onProgress) options.onProgress(1);
  return audio;
}

}  // namespace Vellora::KeyRush::Import
