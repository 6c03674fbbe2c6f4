#include "song/import/MidiImport.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/storage/Storage.h"
#include "song/import/SmfWriter.h"
#include "song/midi/MidiText.h"
#include "song/import/TempoMap.h"
#include "song/loader/SongLoader.h"
#include "song/tiles/TileBuilder.h"

namespace Vellora::KeyRush::Import {
namespace {

}  // namespace

TempoMap ReadTempos(const Midi::File& file) {
  TempoMap map;
  map.division = file.division;
  for (const Midi::Track& track : file.tracks)
    for (const Midi::Event& e : track.events)
      if (e.kind == Midi::EventKind::Meta && e.metaType == Midi::kMetaTempo && e.data.size() >= 3) {
        // The tempo is a 24-bit number, high byte first: 07 A1 20 gives 500000 microseconds per
        // quarter, or 120 BPM.
        const uint32_t us = (uint32_t{e.data[0]} << 16) | (uint32_t{e.data[1]} << 8) | e.data[2];
        // A zero is dropped because Retimed and TempoMap::TickAt divide by the tempo.
        if (us > 0) map.changes.emplace_back(e.tick, us);
      }
  // Changes may come from more than one track, but TempoMap walks them in tick order. The stable
  // sort keeps those at one tick in the order read, and the last of them sets the tempo from there
  // on.
  std::stable_sort(map.changes.begin(), map.changes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return map;
}

namespace {

std::vector<uint8_t> FirstTimeSignature(const Midi::File& file) {
  for (const Midi::Track& track : file.tracks)
    for (const Midi::Event& e : track.events)
      if (e.kind == Midi::EventKind::Meta && e.metaType == Midi::kMetaTimeSignature && e.data.size() >= 4)
        return {e.data.begin(), e.data.begin() + 4};
  return {};
}

// Track names can be as long as the file: a title is a line of a list and a key of the search.
constexpr size_t kMaxTitleCharacters = 120;

std::string CutToCharacters(std::string text, size_t characters) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); ++at)
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && count++ == characters) {
      text.resize(at);
      break;
    }
  return text;
}

std::string Title(const Midi::File& file, const std::string& fileName) {
  if (!file.tracks.empty())
    for (const Midi::Event& e : file.tracks.front().events)
      if (e.kind == Midi::EventKind::Meta && e.metaType == 0x03 && !e.data.empty()) {
        std::string name = Midi::TextToUtf8(e.data);
        name = CutToCharacters(std::move(name), kMaxTitleCharacters);
        // Printable text only: the title goes on labels and into JSON.
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                   name.end());
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(name.begin());
        if (!name.empty()) return name;
      }
  const std::string stem = std::filesystem::path(fileName).stem().string();
  return stem.empty() ? "My song" : Midi::TextToUtf8(std::span(reinterpret_cast<const uint8_t*>(stem.data()), stem.size()));
}

// Looks at the last event of each track alone, so it relies on events being in tick order within a
// track.
uint64_t LastTick(const Midi::File& file) {
  uint64_t last = 0;
  for (const Midi::Track& track : file.tracks)
    if (!track.events.empty()) last = std::max(last, track.events.back().tick);
  return last;
}

// The tune in ticks of one tempo, so that the pipeline's single-tempo times match the file's.
std::vector<TuneNote> Retimed(const std::vector<TuneNote>& notes, const TempoMap& map, uint32_t tempo) {
  // With tempo 500000 and division 480 this is 960 ticks a second, so a note that the map puts at
  // 1.5 seconds moves to tick 1440, whatever tempo changes came before it.
  const double ticksPerSecond = 1e6 / tempo * map.division;
  std::vector<TuneNote> out = notes;
  for (TuneNote& n : out) {
    n.on = static_cast<uint64_t>(std::llround(map.Seconds(n.on) * ticksPerSecond));
    n.off = std::max(n.on, static_cast<uint64_t>(std::llround(map.Seconds(n.off) * ticksPerSecond)));
  }
  return out;
}

// The tile line for a tile length: notes closer than a short tile to the one before are sounded by
// that tile instead, and each tile lasts at least one tile length unless the next one comes first.
std::vector<TuneNote> TileLine(const std::vector<TuneNote>& line, int32_t ticksPerTile) {
  // The notes must come in rising order of start, or the unsigned differences below wrap around.
  // Two kept notes are at least one tick apart, even when minTick is 0.
  const auto minTick = static_cast<uint64_t>(std::floor((1 - kTickTolerance) * static_cast<float>(ticksPerTile)));
  std::vector<TuneNote> kept;
  for (const TuneNote& n : line)
    if (kept.empty() || n.on - kept.back().on >= std::max<uint64_t>(1, minTick)) kept.push_back(n);
  for (size_t k = 0; k < kept.size(); ++k) {
    // At 240 ticks per tile, a note held for 100 ticks becomes 240 long, and one held for 600 is
    // cut to 480 if the next kept note starts 480 later.
    uint64_t length = std::max<uint64_t>(kept[k].off - kept[k].on, static_cast<uint64_t>(ticksPerTile));
    if (k + 1 < kept.size()) length = std::min(length, kept[k + 1].on - kept[k].on);
    kept[k].off = kept[k].on + length;
    kept[k].channel = 0;
  }
  return kept;
}

float TilesPerSecond(size_t tiles, double firstSeconds, double lastSeconds) {
  if (tiles == 0) return 0;
  // The floor of one second avoids a division by zero for a single tile and tempers short lines:
  // three tiles within half a second count as 3 a second, not 6.
  return static_cast<float>(static_cast<double>(tiles) / std::max(1.0, lastSeconds - firstSeconds));
}

ImportError Error(const char* key, std::string message) { return {key, std::move(message)}; }

// About what a tile and one of its tap sounds take in the stored record (JSON, measured).
constexpr size_t kRecordBytesPerNote = 64;
constexpr size_t kRecordBytesPerSound = 80;

}  // namespace

std::string TooManyNotesMessage(size_t notes) {
  return "the song has too many notes to keep (" + std::to_string(notes) + "; about 100000 fit)";
}

std::string TooLargeMessage() {
  return "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB, more than any song needs";
}

std::string SongIdFor(std::span<const uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string id = "my_";
  char hex[3];
  // Six bytes of the SHA-256 digest make twelve hex digits. PrepareSong derives the catalogue
  // number from them, so a change here alters both.
  for (unsigned int k = 0; k < 6 && k < size; ++k) {
    std::snprintf(hex, sizeof hex, "%02x", digest[k]);
    id += hex;
  }
  return id;
}

std::variant<PreparedSong, ImportError> PrepareSong(std::span<const uint8_t> bytes, const std::string& fileName) {
  if (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, "MThd"))
    return Error("import_not_midi", "not a MIDI file");
  if (bytes.size() > kMaxFileBytes) return Error("import_too_large", TooLargeMessage());
  std::string readError;
  std::optional<Midi::File> file = Midi::ReadFile(bytes, &readError);
  if (!file) return Error("import_damaged", "the MIDI file is damaged (" + readError + ")");

  const TempoMap tempos = ReadTempos(*file);
  if (tempos.Seconds(LastTick(*file)) > kMaxSongSeconds) return Error("import_too_long", "the song is longer than 20 minutes");
  bool anyNote = false, anyPitched = false;
  for (const Midi::Track& track : file->tracks)
    for (const TuneNote& n : TrackNotes(track)) {
      anyNote = true;
      anyPitched = anyPitched || n.channel != kDrumChannel;
    }
  if (!anyNote) return Error("import_no_notes", "the file has no notes");
  if (!anyPitched) return Error("import_drums_only", "the file has only drums");
  std::optional<Tune> tune = ChooseTune(*file);
  if (!tune || tune->notes.empty()) return Error("import_empty_tune", "the file has no tune to play");

  const uint32_t tempo = tempos.StartTempo();
  std::vector<TuneNote> sounding = Retimed(tune->notes, tempos, tempo);
  for (TuneNote& n : sounding) n.channel = 0;
  const std::vector<TuneNote> line = HighestVoice(sounding);
  const double secondsPerTick = tempo / 1e6 / file->division;

  // An eighth note of the file per tile, doubled until the tiles come no faster than a player taps.
  int32_t ticksPerTile = std::max(1, file->division / 2);
  std::vector<TuneNote> tiles = TileLine(line, ticksPerTile);
  while (tiles.size() > 1 &&
         TilesPerSecond(tiles.size(), tiles.front().on * secondsPerTick, tiles.back().on * secondsPerTick) >
             kMaxTilesPerSecond &&
         ticksPerTile < (1 << 24)) {
    ticksPerTile *= 2;
    tiles = TileLine(line, ticksPerTile);
  }

  // The game's own layout already says which notes make tiles: the pipeline takes them as they are.
  if (tune->gameLayout) tiles = sounding;

  PreparedSong out;
  const std::string id = SongIdFor(bytes);
  const std::string title = Title(*file, fileName);
  TwoTrackLayout layout{file->division, tempo, FirstTimeSignature(*file), title, sounding, tiles};
  out.layoutMidi = WriteTwoTrackMidi(layout);

  SongDataModel& song = out.song.song;
  // The catalogue number folds the content id's hex digits; 64-bit steps so no sum overflows.
  int64_t number = 0;
  for (char c : id.substr(3))
    number = (number * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10)) % 900000000;
  song.ID = static_cast<int32_t>(number + 100000000);
  song.name = title;
  // A file's name is bytes too: one from an older system may not be UTF-8.
  const std::string name = std::filesystem::path(fileName).filename().string();
  song.author = Midi::TextToUtf8(std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
  song.storeID = id;
  song.version = 1;
  song.ticksPerTile = ticksPerTile;
  song.speedModifier = 1;

  std::string pipelineError;
  out.level = SongLoader::MakeMidiLevel(std::make_shared<SongDataModel>(song), out.layoutMidi, &pipelineError);
  if (!out.level) return Error("import_damaged", "the tune could not be read back (" + pipelineError + ")");
  out.tiles = BuildTilesNow(out.level);
  if (out.tiles.empty()) return Error("import_empty_tune", "the file has no tune to play");
  if (out.tiles.size() < kMinTiles) return Error("import_too_few_notes", "too few notes to make a song");

  ImportedSong& s = out.song;
  s.sourceFile = song.author;
  s.bpm = out.level->BPM > 0 ? out.level->BPM : 120;
  song.maxBPM = s.bpm;
  s.ticksPerTile = ticksPerTile;
  s.notes = NotesOfTiles(out.tiles, out.level->dicDuetNote.get());
  // Refused before its music is rendered: a record that would not load again is no song.
  size_t sounds = 0;
  for (const ImportedNote& n : s.notes) sounds += n.sounds.size() + n.duetSounds.size();
  if (s.notes.size() * kRecordBytesPerNote + sounds * kRecordBytesPerSound > platform::Storage::kDataFileLimit)
    return Error("import_too_many_notes", TooManyNotesMessage(sounds));
  double end = 0;
  for (const TileData& tile : out.tiles) end = std::max(end, static_cast<double>(tile.startTime + tile.duration));
  s.seconds = static_cast<float>(std::max(end, tempos.Seconds(LastTick(*file))));
  s.tilesPerSecond = TilesPerSecond(out.tiles.size(), out.tiles.front().startTime, out.tiles.back().startTime);
  out.tune = std::move(*tune);
  out.division = file->division;
  out.tempos = tempos;
  return out;
}

}  // namespace Vellora::KeyRush::Import
