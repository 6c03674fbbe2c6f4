// Encrypted file round trip of a 50 KB JSON text: the cost of saving and loading a profile-sized
// data file, next to the cost of the cipher alone (the rest is the atomic write and the read).
#include <benchmark/benchmark.h>

#include "BenchEngine.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/files/Encryption.h"
#include "platform/files/FileUtilities.h"

namespace {

const std::string kPassword = "quietmorningbreezeoverlakesxy";

// The length is tested before each entry, so the text ends somewhat past `atLeast`, by at most one
// entry and the closing brackets. Entry 3, for example, is song_3 with highScore 111, 3 stars and
// isFavourite true.
std::string MakeJson(size_t atLeast) {
  std::string json = "{\"songs\":[";
  for (int i = 0; json.size() < atLeast; ++i) {
    if (i) json += ',';
    json += "{\"storeID\":\"song_" + std::to_string(i) + "\",\"highScore\":" + std::to_string(i * 37 % 100000) +
            ",\"stars\":" + std::to_string(i % 4) + ",\"isFavourite\":" + (i % 3 ? "false" : "true") + "}";
  }
  return json + "]}";
}

const std::string& Payload() {
  // Built once, on the first call, which both benchmarks make ahead of their timed loop; they also
  // share the same text, so their times can be compared.
  static const std::string json = MakeJson(50 * 1024);
  return json;
}


void BM_EncryptedFileRoundTrip(benchmark::State& state) {
  platform::Log::SetStderrLevel(platform::LogLevel::Warning);
  bench_support::BenchEngine engine("bench-files");
  const std::string& json = Payload();
  for (auto _ : state) {
    // The name is the same on each pass, so passes after the first save over a file that already
    // exists.
    auto path = Vellora::Utils::FileUtilities::SaveFileWithPassword(json, "userdata", kPassword, false);
    auto back = Vellora::Utils::FileUtilities::LoadFileWithPassword("userdata", kPassword, false);
    // The two null tests come first because back is dereferenced for its size. Only lengths are
    // compared, which adds next to nothing to the timed work.
    if (!path || !back || back->size() != json.size()) state.SkipWithError("round trip failed");
    benchmark::DoNotOptimize(back);
  }
  // The text counts once per pass, although a pass both saves and loads it.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
  state.counters["json_bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_EncryptedFileRoundTrip)->Unit(benchmark::kMicrosecond);

// Needs no engine, since the text stays in memory throughout.
void BM_CipherOnlyRoundTrip(benchmark::State& state) {
  platform::Log::SetStderrLevel(platform::LogLevel::Warning);
  const std::string& json = Payload();
  for (auto _ : state) {
    std::string encrypted = Vellora::Utils::Encryption::Encrypt(json, kPassword);
    std::string back = Vellora::Utils::Encryption::Decrypt(encrypted, kPassword);
    if (back.size() != json.size()) state.SkipWithError("cipher round trip failed");
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_CipherOnlyRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
