// Base64 + AES-128-CBC text as found in a data file, under any password: decrypting never
// crashes, and whatever is encrypted decrypts back to itself.
#include "FuzzSupport.h"
#include "platform/files/Encryption.h"
#include "platform/files/FileUtilities.h"

using Vellora::Utils::Encryption;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::Engine();
  // The first byte says how much of the rest is the password.
  const size_t keyLength = std::min<size_t>(data[0] % 40, size - 1);
  const std::string_view key = fuzz::Text(data + 1, keyLength);
  const std::string_view text = fuzz::Text(data + 1 + keyLength, size - 1 - keyLength);

  (void)Encryption::Decrypt(text, key);
  (void)Encryption::Decrypt(text, "quietmorningbreezeoverlakesxy");
  (void)Vellora::Utils::FileUtilities::DecodeData(text);

  const std::string sealed = Encryption::Encrypt(text, key);
  if (!sealed.empty()) {
    bool decrypted = false;
    fuzz::Check(Encryption::Decrypt(sealed, key, [&](bool ok) { decrypted = ok; }) == text);
    fuzz::Check(decrypted);
  }
  return 0;
}
