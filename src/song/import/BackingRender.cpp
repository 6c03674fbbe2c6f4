#include "song/import/BackingRender.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "song/import/VorbisEncoder.h"

namespace Vellora::KeyRush::Import {
namespace {

constexpr int kBlockFrames = 4096;
constexpr double kReleaseTailSeconds = 1.5;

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
// Short pieces keep the threads busy and let encoding start early; each is one stream of the
// chained Ogg file and carries about 4 KiB of headers of its own.
constexpr double kPieceSeconds = 8;
// What the synthesizers of one rendering may hold between them, and what one holds per byte of the
// file it plays (its events, as FluidSynth keeps them; measured with a million-note file).
constexpr uint64_t kRenderMemoryBudget = 192u << 20;
constexpr uint64_t kSynthBytesPerFileByte = 16;
// Pieces overlap by this much and are cross-faded: a piece's notes come up to a millisecond off
// the one before (the file player keeps time in whole milliseconds).
constexpr int kOverlapFrames = 1024;
constexpr float kVorbisQuality = 0.3f;

struct Piece {
  double start = 0;  // seconds of the song
  double end = 0;    // 0: until the file player is done, then the release tail
  std::vector<float> samples;  // interleaved stereo; the last kOverlapFrames belong to the next piece
  std::vector<uint8_t> ogg;    // this piece's stream
  int64_t frames = 0;          // in the stream
  std::string error;
};

// One piece of the song on a synthesizer of its own; `framesDone` counts the frames of all pieces.
bool RenderPiece(std::span<const uint8_t> midi, const RenderOptions& options, Piece& piece,
                 std::atomic<int64_t>& framesDone) {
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

  if (options.tempo != 1 && fluid_player_set_tempo(fl.player, FLUID_PLAYER_TEMPO_INTERNAL, options.tempo) != FLUID_OK)
    return Fail(&piece.error, "the synthesizer cannot play the file at that tempo");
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
    framesDone += frames;
    if (wanted < 0 && !playing) tailLeft -= frames;
  }
  return true;
}

// The piece's own samples, the overlap carried from the piece before faded out under its start,
// as one Ogg Vorbis stream. `before` is null for the first piece.
bool EncodePiece(Piece& piece, const Piece* before, bool last, const RenderOptions& options, uint32_t serial) {
  std::vector<float>& samples = piece.samples;
  if (before && before->samples.size() >= 2 * kOverlapFrames) {
    const float* carried = before->samples.data() + before->samples.size() - 2 * kOverlapFrames;
    const size_t fade = std::min<size_t>(2 * kOverlapFrames, samples.size());
    for (size_t i = 0; i < fade; ++i) {
      const float w = static_cast<float>(i / 2) / static_cast<float>(fade / 2);
      samples[i] = samples[i] * w + carried[i] * (1 - w);
    }
  }
  size_t own = samples.size();
  if (!last && own >= 2 * kOverlapFrames) own -= 2 * kOverlapFrames;
  VorbisSettings settings;
  settings.sampleRate = options.sampleRate;
  settings.quality = kVorbisQuality;
  settings.serial = serial;
  auto ogg = EncodeVorbisStream(std::span<const float>(samples.data(), own), settings, &piece.error);
  if (!ogg) return false;
  piece.ogg = std::move(*ogg);
  piece.frames = static_cast<int64_t>(own / 2);
  return true;
}

}  // namespace

std::optional<RenderedAudio> RenderMidi(std::span<const uint8_t> midi, const RenderOptions& options, std::string* error) {
  if (options.soundFont.empty()) return Fail(error, "no General MIDI sound font"), std::nullopt;
  QuietFluidSynth();
  // Pieces of the song, each rendered and then encoded as a stream of its own by the threads; the
  // last piece runs on into the release. Without tempos or a length, one piece.
  const double length = options.lengthSeconds;
  // Pieces start at song times of the file's own tempo: at another tempo the song is one piece.
  const bool split = options.tempos && length > 0 && options.tempo == 1;
  const int count = split ? std::max(1, static_cast<int>(std::ceil(length / kPieceSeconds))) : 1;
  std::vector<Piece> pieces(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    pieces[static_cast<size_t>(k)].start = length * k / count;
    pieces[static_cast<size_t>(k)].end = k + 1 < count ? length * (k + 1) / count : 0;
  }
  // Each thread's synthesizer holds the whole file as its own events: a large file renders on
  // fewer threads, so that a million notes do not need a gigabyte.
  const uint64_t perThread = std::max<uint64_t>(1, midi.size() * kSynthBytesPerFileByte);
  const int byMemory = static_cast<int>(std::clamp<uint64_t>(kRenderMemoryBudget / perThread, 1, 8));
  const int threads = std::clamp(options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency()),
                                 1, std::min({8, count, byMemory}));
  const int64_t expected = std::max<int64_t>(1, std::llround((length + kReleaseTailSeconds) * options.sampleRate));
  // A different serial number for each stream of the file, and for each file.
  static std::atomic<uint32_t> serials{0x4B520000};
  const uint32_t firstSerial = serials.fetch_add(static_cast<uint32_t>(count));

  // Work is handed out under the lock: an encoding as soon as its piece and the one before are
  // rendered (so samples are freed early), else the next rendering in song order.
  enum class Stage { Waiting, Rendering, Rendered, Encoding, Encoded };
  std::vector<Stage> stage(pieces.size(), Stage::Waiting);
  std::vector<int> readers(pieces.size(), 2);  // its own encoding and the next piece's
  readers.back() = 1;
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<int64_t> framesDone{0};
  bool failed = false;
  size_t nextRender = 0, encoded = 0;
  auto release = [&](size_t k) {  // under the lock
    if (--readers[k] == 0) std::vector<float>().swap(pieces[k].samples);
  };
  auto work = [&] {
    std::unique_lock lock(mutex);
    while (!failed && encoded < pieces.size()) {
      size_t k = 0;
      for (; k < pieces.size(); ++k)
        if (stage[k] == Stage::Rendered && (k == 0 || stage[k - 1] >= Stage::Rendered)) break;
      if (k < pieces.size()) {
        stage[k] = Stage::Encoding;
        lock.unlock();
        const bool ok = !(options.cancel && options.cancel->load()) &&
                        EncodePiece(pieces[k], k ? &pieces[k - 1] : nullptr, k + 1 == pieces.size(), options,
                                    firstSerial + static_cast<uint32_t>(k));
        if (!ok && pieces[k].error.empty()) pieces[k].error = "cancelled";
        lock.lock();
        stage[k] = Stage::Encoded;
        ++encoded;
        failed = failed || !ok;
        release(k);
        if (k > 0) release(k - 1);
        changed.notify_all();
        continue;
      }
      if (nextRender < pieces.size()) {
        k = nextRender++;
        stage[k] = Stage::Rendering;
        lock.unlock();
        const bool ok = RenderPiece(midi, options, pieces[k], framesDone);
        lock.lock();
        stage[k] = Stage::Rendered;
        failed = failed || !ok;
        changed.notify_all();
        continue;
      }
      changed.wait(lock);
    }
    changed.notify_all();
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) workers.emplace_back(work);
  {
    // This thread tells the progress while the others work.
    std::unique_lock lock(mutex);
    while (!failed && encoded < pieces.size()) {
      changed.wait(lock);
      if (options.onProgress)
        options.onProgress(std::min(1.f, static_cast<float>(framesDone.load()) / static_cast<float>(expected)));
    }
  }
  for (auto& w : workers) w.join();
  if (failed) {
    for (const Piece& p : pieces)
      if (!p.error.empty()) return Fail(error, p.error), std::nullopt;
    return Fail(error, "the render failed"), std::nullopt;
  }
  RenderedAudio audio;
  int64_t frames = 0;
  for (Piece& p : pieces) {
    audio.ogg.insert(audio.ogg.end(), p.ogg.begin(), p.ogg.end());
    frames += p.frames;
  }
  audio.seconds = static_cast<double>(frames) / options.sampleRate;
  if (options.onProgress) options.onProgress(1);
  return audio;
}

}  // namespace Vellora::KeyRush::Import
