/*
 * Encrypts and decrypts whole buffers with AES-128-CBC through libcrypto's EVP interface. Both
 * public functions go to one shared routine, which checks the length, sets up a fresh context and
 * runs the update and final steps into a single output vector. A failure comes back as nullopt
 * with a fixed text, and libcrypto's own error queue is emptied on the way.
 */
#include "platform/crypto/Aes.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace platform::crypto {
namespace {

constexpr size_t kBlock = 16;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

void SetError(std::string* error, const char* text) {
  ERR_clear_error();  // keep the thread's error queue from growing with failures we already report
  if (error) *error = text;
}

std::optional<std::vector<uint8_t>> Run(bool encrypt, std::span<const uint8_t> in, const AesKey& key,
                                        const AesKey& iv, std::string* error) {
  // EVP takes an int length, and the limit also leaves room for one block of padding below
  // INT_MAX.
  if (in.size() > static_cast<size_t>(INT_MAX) - kBlock) {
    SetError(error, "input too large");
    return std::nullopt;
  }
  if (!encrypt && (in.empty() || in.size() % kBlock != 0)) {
    SetError(error, "ciphertext length is not a whole number of blocks");
    return std::nullopt;
  }
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
    SetError(error, "cipher setup failed");
    return std::nullopt;
  }
  // Padding adds 1 to 16 bytes: 5 bytes in give 16 out, and 16 give 32. Decryption shrinks, so one
  // spare block serves both directions.
  std::vector<uint8_t> out(in.size() + kBlock);
  int written = 0;
  if (!in.empty() &&
      EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1) {
    SetError(error, encrypt ? "encryption failed" : "decryption failed");
    return std::nullopt;
  }
  int last = 0;
  // The final step appends after the bytes already written. For empty plaintext it writes one
  // whole padding block.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
    SetError(error, encrypt ? "encryption failed" : "padding is invalid");
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(written) + static_cast<size_t>(last));
  return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> Aes128CbcEncrypt(std::span<const uint8_t> plain, const AesKey& key,
                                                     const AesKey& iv, std::string* error) {
  return Run(true, plain, key, iv, error);
}

std::optional<std::vector<uint8_t>> Aes128CbcDecrypt(std::span<const uint8_t> cipher, const AesKey& key,
                                                     const AesKey& iv, std::string* error) {
  return Run(false, cipher, key, iv, error);
}

}  // namespace platform::crypto
