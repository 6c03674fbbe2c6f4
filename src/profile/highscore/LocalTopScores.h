#pragma once
// Every song's ten best runs on this device (score, stars, when, at what speed) and when it was
// last played, kept in a file of their own beside the profile: the profile's best-score records
// stay as they are, so older profiles and their cloud copies read unchanged.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vellora::Utils {

struct TopRun {
  int32_t score = 0;
  int32_t stars = 0;
  int64_t date = 0;  // seconds since 1970, UTC
  double speed = 1;
  // A practice of the whole song (a section is not comparable and is not kept here).
  bool practice = false;
};

struct SongRuns {
  std::vector<TopRun> top;  // best first; a tie keeps the earlier run ahead
  int64_t lastPlayed = 0;
};

class LocalTopScores {
 public:
  static constexpr size_t kKept = 10;
  static constexpr const char* kFileName = "top_scores.json";

  // The running engine's store, read from its data folder on first use.
  static LocalTopScores& Instance();

  // Adds a finished run and saves; gives its place in the song's top list (1 to kKept), or 0
  // when it did not make it. Always counts as the song's last play.
  int Record(std::string_view storeID, const TopRun& run);
  // The song's best runs, best first; empty for a song never finished here.
  const std::vector<TopRun>& Top(std::string_view storeID) const;
  // Seconds since 1970 of the song's last finished run; 0 when never.
  int64_t LastPlayed(std::string_view storeID) const;

  // The stored text's form, for the file and for checks. A damaged or foreign text reads as no
  // runs (with a warning), never as an error.
  static std::map<std::string, SongRuns, std::less<>> Parse(std::string_view text);
  std::string Serialize() const;

  void Load();
  bool Save() const;

 private:
  std::map<std::string, SongRuns, std::less<>> songs_;
  bool loaded_ = false;
};

}  // namespace Vellora::Utils
