#pragma once
// An import on the game thread from start to end, for the command line: one file in, one JSON
// line's worth of result out.
#include <string>

#include <nlohmann/json.hpp>

namespace Vellora::KeyRush::Import {

// The sound font the settings name (preference "SoundFontPath"), else Debian's; empty when there is
// none, after one warning for this engine.
std::string SoundFontFromSettings();

// {"file", "id", "title", "tiles", "seconds", "tilesPerSecond"} for a song made,
// {"file", "error"} for a file that could not be; the data folder is then as it was.
nlohmann::ordered_json ImportFileNow(const std::string& path);

}  // namespace Vellora::KeyRush::Import
