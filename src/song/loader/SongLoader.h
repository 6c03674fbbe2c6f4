#pragma once
// Brings one song's notes to tiles: a stored tile list when one of the song's version is there,
// else the built-in track-text file, else the MIDI file downloaded from the song's address, built
// into tiles over several frames and stored for next time.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/core/SingletonMono.h"
#include "song/records/LevelRecords.h"
#include "song/tiles/TileBuilder.h"

namespace Vellora::KeyRush {

class SongLoader : public platform::SingletonMono<SongLoader> {
 public:
  static constexpr const char* kTypeName = "SongLoader";
  static constexpr float tickTolerance = kTickTolerance;
  static constexpr int32_t NoteTrack = kNoteTrack;
  static constexpr int32_t PlaybackTrack = kPlaybackTrack;

  using ErrorCallback = std::function<void(const std::string&)>;
  using ProgressCallback = std::function<void(float)>;
  using DownloadCompleteCallback = std::function<void()>;
  // The tiles are the callee's to keep.
  using ParseCompleteCallback = std::function<void(const LevelPtr&, TileList)>;

  // How a Load goes on, for tools that show where the tiles came from.
  enum class LoadSource { BuiltInTiles, CachedTiles, TrackText, Download, NoSong };

  // Any callback may be empty. The MIDI path also reports a file that cannot be read, or that
  // lacks track 0 or 1, through OnParseError; the track-text path reports a file it cannot decode.
  LoadSource Load(const SongPtr& song, ErrorCallback OnDownloadError, ProgressCallback OnDownloadProgress,
                  DownloadCompleteCallback OnDownloadComplete, ErrorCallback OnParseError,
                  ProgressCallback OnParseProgress, ParseCompleteCallback OnParseComplete);

  // Loads every song of the list side by side with no callbacks, so that each MIDI song ends up
  // in the tile cache. The caller passes the catalogue's full list.
  void DownloadAndParseSongs(const std::vector<SongPtr>& listAllSongs);

  // Real time the tile build may take in one frame before it pauses for the next.
  static constexpr double kBuildSliceSeconds = 0.004;
  // The clock is read once per this many groups of notes, so a slice holds at least that many.
  static constexpr int kGroupsPerClockRead = 16;

  // The tile build as a routine to start on the loader: groups of notes until `sliceSeconds` of
  // real time have passed in a frame, then a pause to the next frame and progress in [0, 1); at the
  // end (when caching) the store as storeID + ".deru", one more frame, and onComplete. `onError` is
  // never called.
  static platform::Routine Parse(LevelPtr levelData, ProgressCallback onProgress, ParseCompleteCallback onComplete,
                                 ErrorCallback onError, bool cachingEnabled,
                                 double sliceSeconds = kBuildSliceSeconds);

  // The MIDI level step, run when a MIDI note file has been downloaded.
  void ParseMidiLevel(const SongPtr& song, std::span<const uint8_t> bytes, DownloadCompleteCallback onDownloadComplete,
                      ErrorCallback onParseError, ProgressCallback onParseProgress,
                      ParseCompleteCallback onParseComplete);

  // The level of a MIDI note file: tempo and timing of the file, track 1 as the tile notes and track 0
  // as the sounds. Null, with the reason in `error`, for a file that cannot be read or lacks either.
  static LevelPtr MakeMidiLevel(const SongPtr& song, std::span<const uint8_t> bytes, std::string* error);

  // Decodes the built-in track-text file "json/" + name and builds its tiles without caching.
  void PIDecodeData(const SongPtr& song, int32_t typePI, ProgressCallback onParseProgress,
                    ParseCompleteCallback onParseComplete, ErrorCallback onParseError);

  static std::string FixString(const std::string& fixString);
  static int32_t AddConcurrentMidiDataByTick(TileData& tile, const NoteListPtr& playbackData, int32_t tickAppear,
                                             int32_t tickEnd, int32_t startSearchIndex) {
    return TileBuilder::AddConcurrentMidiDataByTick(tile, playbackData, tickAppear, tickEnd, startSearchIndex);
  }

  static std::string CacheFileName(const SongDataModel& song) { return song.storeID + ".deru"; }
  static std::string ResourceName(const SongDataModel& song) { return "songs/" + song.storeID; }
  static std::string TrackTextResourceName(const SongDataModel& song) { return "json/" + song.name; }
};

}  // namespace Vellora::KeyRush
