#pragma once
// Switches of the keyed text encoder (FileUtilities::EncodeData / DecodeData).
#include <string>

namespace Vellora::Utils {

class GameConsts {
 public:
  static constexpr bool isEncypt = true;

  static bool IsEncypt() { return isEncypt; }
  // The text-encoder key of the running engine's settings.
  static const std::string& SecretKey();
};

}  // namespace Vellora::Utils
