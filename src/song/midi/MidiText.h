#pragma once
// Text stored in a MIDI file (track names, lyrics, markers) as the game's UTF-8. The format names
// no encoding: files from recent programs hold UTF-8, older sequencers and game soundtracks write
// their own code page, mostly Latin-1 / Windows-1252. Text that is valid UTF-8 is kept as it is;
// anything else is read as Windows-1252.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Vellora::KeyRush::Midi {

bool IsValidUtf8(std::string_view text);
std::string TextToUtf8(std::span<const uint8_t> bytes);

}  // namespace Vellora::KeyRush::Midi
