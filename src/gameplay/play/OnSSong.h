#pragma once
// The built-in note file of one song: its tempo and, for every note, when its bottom reaches the
// touch line and how long it lasts (milliseconds from the start of the audio).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files/JsonFields.h"

namespace Uni {

struct OnSSong {
  struct Note {
    float timeMs = 0;
    float durationMs = 0;
  };

  float bpm = 0;
  float duration = 0;  // carried, not used by the run
  std::vector<Note> notes;

  // Note files live in the game's resource folder, under "Mp3Source/", named storeID + "_imported".
  static std::string ResourcePath(const std::string& storeID);

  // Nullopt (and `error` says why) when the text is not a note file or its tempo is not a positive
  // number: every distance on the field is a multiple of the tempo.
  static std::optional<OnSSong> FromJson(std::string_view text, std::string* error = nullptr);
  // Reads the shipped resource at `path`; nullopt when it is missing or does not read.
  static std::optional<OnSSong> FromResource(const std::string& path, std::string* error = nullptr);

  // Shorter than one beat: a tap tile; otherwise a hold tile.
  bool IsSimple(const Note& note) const { return note.durationMs < 60000.0f / bpm; }
};

KEYRUSH_JSON_RECORD(OnSSong::Note, timeMs, durationMs)
KEYRUSH_JSON_RECORD(OnSSong, bpm, duration, notes)

// The song being played, as the result screen reads it.
struct OnSongInfo {
  std::string title;
  std::string mp3File;
  std::string noteFile;
  int score = 0;
  int stars = 0;
  bool imported = true;
};

}  // namespace Uni
