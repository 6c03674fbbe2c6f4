#pragma once
// What the result screen works out of a run's hits: how the hit offsets spread from early to
// late, and one accuracy figure.
#include <array>
#include <span>

namespace Vellora::KeyRush {

struct OffsetHistogram {
  // Bins of kBinMs centred on 0: the middle bin holds the hits within 5 ms of the beat, the end
  // bins everything further out on their side.
  static constexpr int kBins = 21;
  static constexpr double kBinMs = 10;
  std::array<int, kBins> counts{};

  static int BinOf(double offsetMs);
  int Peak() const;
};

// Offsets in ms, negative early.
OffsetHistogram BinOffsets(std::span<const double> offsetsMs);

// Judged hits weighted (perfect 1, great 0.7, cool 0.4) over the song's notes, in percent; a
// missed note counts nothing. 0 for a song without notes.
double AccuracyPercent(int perfect, int great, int cool, int notes);

}  // namespace Vellora::KeyRush
