#include "song/import/BackingRender.h"

#include <fluidsynth.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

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

std::optional<RenderedAudio> RenderMidi(std::span<const uint8_t> midi, const RenderOptions& options, std::string* error) {
  if (options.soundFont.empty()) return Fail(error, "no General MIDI sound font"), std::nullopt;
  QuietFluidSynth();
  FluidObjects fl;
  fl.settings = new_fluid_settings();
  fluid_settings_setnum(fl.settings, "synth.sample-rate", options.sampleRate);
  fluid_settings_setint(fl.settings, "synth.threadsafe-api", 0);
  // The player follows the samples rendered, not the wall clock.
  fluid_settings_setstr(fl.settings, "player.timing-source", "sample");
  fl.synth = new_fluid_synth(fl.settings);
  if (!fl.synth || fluid_synth_sfload(fl.synth, options.soundFont.c_str(), 1) == FLUID_FAILED)
    return Fail(error, "cannot load the sound font " + options.soundFont), std::nullopt;
  fl.player = new_fluid_player(fl.synth);
  if (!fl.player || fluid_player_add_mem(fl.player, midi.data(), midi.size()) != FLUID_OK)
    return Fail(error, "the synthesizer cannot read the file"), std::nullopt;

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

  MemoryFile out;
  SF_VIRTUAL_IO vio{VioLength, VioSeek, VioRead, VioWrite, VioTell};
  SF_INFO info{};
  info.samplerate = options.sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* sf = sf_open_virtual(&vio, SFM_WRITE, &info, &out);
  if (!sf) return Fail(error, std::string("cannot start the Ogg Vorbis encoder: ") + sf_strerror(nullptr)), std::nullopt;
  double quality = 0.3;
  sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);

  const int totalTicks = std::max(1, fluid_player_get_total_ticks(fl.player));
  std::vector<float> block(static_cast<size_t>(kBlockFrames) * 2);
  fluid_player_play(fl.player);
  sf_count_t frames = 0;
  const auto tailFrames = static_cast<sf_count_t>(kReleaseTailSeconds * options.sampleRate);
  sf_count_t tailLeft = tailFrames;
  bool ok = true;
  while (tailLeft > 0) {
    if (options.cancel && options.cancel->load()) {
      ok = Fail(error, "cancelled");
      break;
    }
    const bool playing = fluid_player_get_status(fl.player) == FLUID_PLAYER_PLAYING &&
                         (options.lengthSeconds <= 0 || frames < static_cast<sf_count_t>(options.lengthSeconds * options.sampleRate));
    if (fluid_synth_write_float(fl.synth, kBlockFrames, block.data(), 0, 2, block.data(), 1, 2) != FLUID_OK) {
      ok = Fail(error, "the synthesizer stopped");
      break;
    }
    if (sf_writef_float(sf, block.data(), kBlockFrames) != kBlockFrames) {
      ok = Fail(error, std::string("the encoder stopped: ") + sf_strerror(sf));
      break;
    }
    frames += kBlockFrames;
    if (!playing) tailLeft -= kBlockFrames;
    if (options.onProgress && frames % (kBlockFrames * 64) == 0)
      options.onProgress(std::min(1.f, static_cast<float>(fluid_player_get_current_tick(fl.player)) / static_cast<float>(totalTicks)));
  }
  sf_close(sf);
  if (!ok) return std::nullopt;
  if (options.onProgress) options.onProgress(1);
  return RenderedAudio{std::move(out.bytes), static_cast<double>(frames) / options.sampleRate};
}

}  // namespace Vellora::KeyRush::Import
