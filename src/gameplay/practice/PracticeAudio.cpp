/*
 * Produces a song's audio at another speed as a file, either on a worker thread or before Start
 * returns. Start resets the state, accepts a target that already exists, and otherwise hands the
 * job to Render, which reports through a progress value and an error string. The owner polls
 * done() and then asks for result(). One job runs at a time, since Start and the destructor both
 * go through Cancel, which waits for the worker.
 */
#include "gameplay/practice/PracticeAudio.h"

#include <cctype>
#include <cstdio>
#include <variant>

#include "gameplay/replay/ReplayStore.h"
#include "platform/audio/stretch/TimeStretch.h"
#include "platform/core/Engine.h"
#include "platform/storage/Storage.h"
#include "song/import/BackingRender.h"
#include "song/import/MidiImport.h"
#include "song/import/VorbisEncoder.h"

namespace Uni {
// Destroying a joinable std::thread ends the program, and the worker writes to this object's
// members.
PracticeAudio::~PracticeAudio() { Cancel(); }

std::filesystem::path PracticeAudio::CachePath(const std::string& storeID, int speedPercent, bool fromMidi) {
  char name[24];
  // 75 percent gives "-075.ogg", or "-075-midi.ogg" for the synthesizer's version.
  std::snprintf(name, sizeof name, fromMidi ? "-%03d-midi.ogg" : "-%03d.ogg", speedPercent);
  return platform::Engine::Current().storage().Resolve(std::string(kFolder) + "/" + ReplayStore::FileSafe(storeID) + name);
}

// Touches no members, so it can run on any thread. `progress` and `cancel` may both be null.
std::string PracticeAudio::Render(const std::filesystem::path& source, const std::filesystem::path& target,
                                  double speed, std::atomic<float>* progress, const std::atomic<bool>* cancel,
                                  const std::string& soundFont, bool withoutTune) {
  std::string why;
  if (source.extension() == ".mid") {
    const auto midi = platform::Storage(source.parent_path()).ReadAll(source, 16u << 20);
    if (!midi) return "cannot read " + source.string();
    Vellora::KeyRush::Import::RenderOptions options;
    options.soundFont = soundFont;
    options.tempo = speed;
    options.cancel = cancel;
    // The tune is picked again from the file, as the import picked it for the backing.
    std::variant<Vellora::KeyRush::Import::PreparedSong, Vellora::KeyRush::Import::ImportError> prepared;
    if (withoutTune) {
      prepared = Vellora::KeyRush::Import::PrepareSong(*midi, source.filename().string());
      if (const auto* failed = std::get_if<Vellora::KeyRush::Import::ImportError>(&prepared)) return failed->message;
      const auto& song = std::get<Vellora::KeyRush::Import::PreparedSong>(prepared);
      // Points into `prepared`, which is declared outside this block so that it outlives the
      // RenderMidi call.
      options.mute = &song.tune;
      options.division = song.division;
    }
    const auto audio = Vellora::KeyRush::Import::RenderMidi(*midi, options, &why);
    if (!audio) return why;
    if (!platform::Storage(target.parent_path()).WriteAtomic(target, audio->ogg)) return "cannot write " + target.string();
    // The MIDI path reports no steps in between: progress goes straight from 0 to 1.
    if (progress) progress->store(1);
    return {};
  }
  const std::optional<platform::StereoPcm> pcm = platform::DecodeAudioFile(source, &why);
  if (!pcm) return why;
  const std::optional<platform::StereoPcm> slow = platform::TimeStretch(*pcm, speed, [&](float share) {
    // Stretching fills the first nine tenths (half done shows 0.45); the rest is left for encoding
    // and writing.
    if (progress) progress->store(0.9f * share);
    return !(cancel && cancel->load());
  });
  // An empty result means either a cancel or a failure, so the flag is read again to tell them
  // apart.
  if (!slow) return cancel && cancel->load() ? "cancelled" : "the stretch failed";
  Vellora::KeyRush::Import::VorbisSettings settings;
  settings.sampleRate = slow->sampleRate;
  settings.quality = 0.4f;
  const auto bytes = Vellora::KeyRush::Import::EncodeVorbisStream(slow->samples, settings, &why);
  if (!bytes) return why;
  // Storage writes are whole-file renames: safe from this thread, and a cut-off write leaves nothing.
  if (!platform::Storage(target.parent_path()).WriteAtomic(target, *bytes)) return "cannot write " + target.string();
  if (progress) progress->store(1);
  return {};
}

void PracticeAudio::Start(const std::filesystem::path& source, const std::filesystem::path& target, double speed,
                          bool inPlace, const std::string& soundFont, bool withoutTune) {
  // Joins the previous worker before the fields below are reset, as it could still be writing
  // them.
  Cancel();
  target_ = target;
  error_.clear();
  progress_ = 0;
  done_ = false;
  cancel_ = false;
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing, and the
  // rendering then goes ahead.
  if (std::filesystem::is_regular_file(target, ec)) {
    progress_ = 1;
    done_ = true;
    return;
  }
  if (inPlace) {
    error_ = Render(source, target, speed, &progress_, &cancel_, soundFont, withoutTune);
    done_ = true;
    return;
  }
  // Paths and strings are captured by copy because the caller's may be gone before the thread
  // ends.
  worker_ = std::thread([this, source, target, speed, soundFont, withoutTune] {
    error_ = Render(source, target, speed, &progress_, &cancel_, soundFont, withoutTune);
    // Set last: error_ is a plain string, and this atomic store is what makes it ready to read.
    done_ = true;
  });
}

std::optional<std::filesystem::path> PracticeAudio::result() const {
  // done_ is tested first, so error_ is not read while the worker may be writing it.
  if (!done_ || !error_.empty()) return std::nullopt;
  return target_;
}

void PracticeAudio::Cancel() {
  // Raised before the join, so that a stretch under way stops at its next progress call instead of
  // running to the end.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

}  // namespace Uni
