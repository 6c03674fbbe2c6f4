// The play screen's note file (JSON: tempo and notes): it reads or is refused with a reason.
#include "FuzzSupport.h"
#include "gameplay/play/OnSSong.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto song = Uni::OnSSong::FromJson(fuzz::Text(data, size), &error);
  if (!song) fuzz::Check(!error.empty());
  return 0;
}
