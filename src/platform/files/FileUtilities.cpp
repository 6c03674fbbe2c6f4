/*
 * Maps a path and its isAbsolutePath flag to a file in the running engine's storage, and moves
 * bytes, text or JSON in and out of it. A load resolves the path, reads the whole file, decrypts
 * it if a password is given, then parses it if JSON is wanted; a save encrypts before it writes.
 * EncodeData and DecodeData touch no file and take their key from GameConsts. No state is kept
 * between calls.
 */
#include "platform/files/FileUtilities.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/files/Encryption.h"
#include "platform/files/GameConsts.h"
#include "platform/storage/Storage.h"

namespace Vellora::Utils {
namespace {

// Looked up on every call, so a change of the current engine takes effect at once.
platform::Storage& CurrentStorage() { return platform::Engine::Current().storage(); }

// Borrows the memory of `text`, which must outlive every use of the span.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string FileUtilities::GetWritablePath(std::string_view relativeFilePath) {
  return CurrentStorage().Resolve(relativeFilePath).string();
}

std::string FileUtilities::FullPath(std::string_view filePath, bool isAbsolutePath) {
  return isAbsolutePath ? std::string(filePath) : GetWritablePath(filePath);
}

std::optional<std::vector<uint8_t>> FileUtilities::LoadFile(std::string_view filePath, bool isAbsolutePath) {
  if (filePath.empty()) return std::nullopt;
  return CurrentStorage().ReadAll(FullPath(filePath, isAbsolutePath));
}

std::optional<std::string> FileUtilities::SaveFile(std::span<const uint8_t> bytes, std::string_view filePath,
                                                   bool isAbsolutePath, std::string* error) {
  // This return leaves *error untouched, unlike a failed write.
  if (filePath.empty()) return std::nullopt;
  std::string path = FullPath(filePath, isAbsolutePath);
  if (!CurrentStorage().WriteAtomic(path, bytes, error)) return std::nullopt;
  return path;
}

bool FileUtilities::IsFileExist(std::string_view filePath, bool isAbsolutePath) {
  if (filePath.empty()) return false;
  return CurrentStorage().Exists(FullPath(filePath, isAbsolutePath));
}

bool FileUtilities::DeleteFile(std::string_view filePath, bool isAbsolutePath) {
  // An empty path names no file, so there is nothing left to remove.
  if (filePath.empty()) return true;
  return CurrentStorage().Delete(FullPath(filePath, isAbsolutePath));
}

std::optional<std::string> FileUtilities::SaveFileWithPassword(std::string_view content, std::string_view filePath,
                                                               std::string_view password, bool isAbsolutePath,
                                                               std::string* error) {
  if (password.empty()) return SaveFile(Bytes(content), filePath, isAbsolutePath, error);
  std::string encrypted = Encryption::Encrypt(content, password);
  // Empty can only mean failure: padding turns even empty content into one 16-byte block, which is
  // 24 Base64 characters.
  if (encrypted.empty()) {
    // The cipher failed and said so; keep the old file.
    if (error) *error = "the data could not be encrypted";
    return std::nullopt;
  }
  return SaveFile(Bytes(encrypted), filePath, isAbsolutePath, error);
}

std::optional<std::string> FileUtilities::LoadFileWithPassword(std::string_view filePath, std::string_view password,
                                                               bool isAbsolutePath) {
  auto bytes = LoadFile(filePath, isAbsolutePath);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!password.empty()) {
    text = Encryption::Decrypt(text, password);
    // Decrypt returns the empty string both on failure and for empty content, so the two are not
    // told apart here. Without a password an empty file loads as an empty string.
    if (text.empty()) return std::nullopt;
  }
  return text;
}

std::optional<nlohmann::json> FileUtilities::LoadJson(std::string_view fileName, std::string_view password,
                                                      bool isAbsolutePath, std::string& path) {
  // Set before anything can fail, because the caller and the log lines below name the file by it.
  path = FullPath(fileName, isAbsolutePath);
  auto bytes = LoadFile(fileName, isAbsolutePath);
  if (!bytes) {
    platform::Log::Info(path + " not exist, returning null");
    return std::nullopt;
  }
  std::string text(bytes->begin(), bytes->end());
  if (!password.empty()) {
    text = Encryption::Decrypt(text, password);
    if (text.empty()) {
      platform::Log::Warning("Can't decrypt file " + path);
      return std::nullopt;
    }
  }
  nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, malformed text comes back as a discarded value. Valid JSON of the wrong
  // shape passes and is caught in DeserializeObjectFromFile.
  if (json.is_discarded()) {
    LogDeserializeFailure(path);
    return std::nullopt;
  }
  return json;
}

void FileUtilities::LogSerializeFailure(std::string_view fileName, bool isAbsolutePath, const char* reason) {
  platform::Log::Error("Failed to serialize object for file " + FullPath(fileName, isAbsolutePath) + ": " + reason);
}

void FileUtilities::LogDeserializeFailure(const std::string& path) {
  platform::Log::Info("Failed to de-serialize object for file " + path);
}

std::string FileUtilities::EncodeData(std::string_view rawText) {
  if (!GameConsts::IsEncypt()) return std::string(rawText);
  return Encryption::Encrypt(rawText, GameConsts::SecretKey());
}

std::string FileUtilities::DecodeData(std::string_view encodeText) {
  if (!GameConsts::IsEncypt()) return std::string(encodeText);
  std::string fallback;
  std::string decrypted = Encryption::Decrypt(encodeText, GameConsts::SecretKey(), [&](bool ok) {
    // Acts on false alone, since text that is valid Base64 but does not decrypt reports true
    // first. If `encodeText` is empty, the fallback stays empty and the result is empty either
    // way.
    if (!ok) fallback = std::string(encodeText);
  });
  return fallback.empty() ? decrypted : fallback;
}

}  // namespace Vellora::Utils
