// Track-text note files: the JSON reader, the score normaliser, the decoder in every variant and
// the tile build behind it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "song/tiles/TileBuilder.h"
#include "song/tracktext/TrackText.h"

using namespace Vellora::KeyRush;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetStderrEnabled(false);
  return 0;
}

namespace {

void DecodeAll(const PTJsonData& json) {
  for (int32_t variant : {0, 1, 3, 4}) {
    auto level = DecodeTrackText(json, std::make_shared<SongDataModel>(), variant);
    if (level) BuildTilesNow(level);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] < 128) {
    // A whole file.
    if (auto json = ReadTrackTextJson(text)) DecodeAll(*json);
    return 0;
  }
  // Score strings straight in, one part per line: the decoder's input without the JSON around it.
  PTJsonData json;
  json.baseBpm = 1 + data[0] % 200;
  PTChapterData chapter;
  chapter.baseBeats = data[0] & 1 ? 0.25 : 1;
  std::vector<std::string> instruments;
  const char* names[] = {"piano", "bass", "bass2", "drum"};
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    chapter.scores.emplace_back(text.substr(start, end - start));
    instruments.push_back(names[(chapter.scores.size() + data[0]) % 4]);
    start = end + 1;
  }
  (void)FixString(chapter.scores.front());
  if (data[0] & 2) chapter.instruments = instruments;
  json.musics.push_back(chapter);
  json.musics.push_back(chapter);
  DecodeAll(json);
  return 0;
}
