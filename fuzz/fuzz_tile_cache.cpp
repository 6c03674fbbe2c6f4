// Tile-cache files live in the writable folder, where anything may have happened to them: the
// reader must refuse what is not whole and never read past the end. What it accepts must store
// and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "song/cache/TileCacheFormat.h"

using namespace Vellora::KeyRush;

namespace {

void RoundTrip(const SongTileData& data) {
  auto bytes = TileCache::Encode(data);
  if (!bytes) return;  // a duet table with entries cannot be stored; the reader never makes one
  auto again = TileCache::Decode(*bytes);
  if (!again) __builtin_trap();
  if (TileCache::Encode(*again) != bytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file as it is.
  if (auto decoded = TileCache::Decode({data, size})) RoundTrip(*decoded);

  // The same bytes as a payload with a true header and checksum, to reach the layout behind them.
  std::vector<uint8_t> file = {'K', 'R', 'T', 'C'};
  auto u32 = [&file](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  u32(TileCache::kLayoutVersion);
  u32(static_cast<uint32_t>(size));
  file.insert(file.end(), data, data + size);
  u32(TileCache::Checksum({data, size}));
  if (auto decoded = TileCache::Decode(file)) RoundTrip(*decoded);
  return 0;
}
