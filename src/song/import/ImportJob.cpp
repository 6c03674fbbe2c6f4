#include "song/import/ImportJob.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/core/HeapPolicy.h"
#include "song/import/BackingRender.h"

namespace Vellora::KeyRush::Import {

namespace {

ImportOutcome Import(std::span<const uint8_t> bytes, const std::string& fileName, const std::string& soundFont,
                     const std::function<void(float)>& onProgress, const std::atomic<bool>* cancel) {
  auto report = [&](float p) {
    if (onProgress) onProgress(p);
  };
  report(0);
  auto prepared = PrepareSong(bytes, fileName);
  if (auto* error = std::get_if<ImportError>(&prepared)) return *error;
  ReadySong ready{std::move(std::get<PreparedSong>(prepared)), {}, {}};
  report(0.1f);
  if (soundFont.empty()) return ready;

  // The backing takes most of the time; the full rendering of the same length the rest.
  const double length = ready.prepared.song.seconds;
  for (int pass = 0; pass < 2; ++pass) {
    RenderOptions options;
    options.soundFont = soundFont;
    options.mute = pass == 0 ? &ready.prepared.tune : nullptr;
    options.division = ready.prepared.division;
    options.cancel = cancel;
    options.lengthSeconds = length;
    options.tempos = &ready.prepared.tempos;
    options.onProgress = [&](float p) { report(0.1f + 0.45f * (static_cast<float>(pass) + p)); };
    std::string error;
    auto audio = RenderMidi(bytes, options, &error);
    if (!audio) return ImportError{"import_render_failed", "the music could not be rendered (" + error + ")"};
    (pass == 0 ? ready.backing : ready.full) = std::move(audio->ogg);
    ready.prepared.song.seconds = std::max(ready.prepared.song.seconds, static_cast<float>(audio->seconds));
  }
  ready.midi.assign(bytes.begin(), bytes.end());
  report(1);
  return ready;
}

}  // namespace

ImportOutcome RunImport(std::span<const uint8_t> bytes, const std::string& fileName, const std::string& soundFont,
                        const std::function<void(float)>& onProgress, const std::atomic<bool>* cancel) {
  ImportOutcome outcome = ImportError{"import_failed", "the file could not be imported"};
  // Whatever goes wrong inside is this file's error, never the end of the game or of a batch.
  try {
    outcome = Import(bytes, fileName, soundFont, onProgress, cancel);
  } catch (const std::exception& e) {
    outcome = ImportError{"import_failed", std::string("the file could not be imported (") + e.what() + ")"};
  } catch (...) {
  }
  // The render threads' heaps hand back what they freed, so a long session of imports stays small.
  platform::ReturnFreedMemory();
  return outcome;
}

bool IsMidiFileName(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // std::tolower is undefined for a negative char, hence the unsigned parameter.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".mid" || ext == ".midi" || ext == ".kar";
}

}  // namespace Vellora::KeyRush::Import
