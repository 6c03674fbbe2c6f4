#pragma once
// The tile cache's byte layout. Only this program reads it, so it is ours:
//
//   "KRTC"  u32 layout version  u32 payload length  payload  u32 checksum of the payload
//
// all numbers little-endian, floats as their IEEE-754 bits. The payload holds the song record, the
// timing, one table of every note, then the tiles and the sound table referring to notes by their
// index in that table, so a note shared by several tiles is stored once and comes back shared.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "song/records/LevelRecords.h"

namespace Vellora::KeyRush::TileCache {

constexpr uint32_t kLayoutVersion = 2;

// The payload checksum of the layout: FNV-1a (64 bits) over the payload's little-endian 64-bit
// words, the last one padded with zeros, then the length; folded to 32 bits. A word at a time, so
// that a long song's file is checked in a fraction of its read time.
uint32_t Checksum(std::span<const uint8_t> payload);

// nullopt with the reason in `error` when the record cannot be stored (a duet table with entries).
std::optional<std::vector<uint8_t>> Encode(const SongTileData& data, std::string* error = nullptr);
// nullopt with the reason in `error` for anything but a whole, intact file of this layout version.
// Never reads past the end of `bytes`.
std::optional<SongTileData> Decode(std::span<const uint8_t> bytes, std::string* error = nullptr);

}  // namespace Vellora::KeyRush::TileCache
