#pragma once
// What a social network SDK gives the game: initialise, log in with read or publish permissions,
// log out, the current access token, and graph requests (GET, or POST with a form). Answers arrive
// later on the game thread as a result object; a null result means the SDK gave no answer at all.
//
// The access token's text is a credential: nothing may write it to the log.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SocialAccessToken {
  std::string userId;
  std::string tokenString;
  double expirationTime = 0;  // Unix seconds
  std::vector<std::string> permissions;
  std::vector<std::string> declinedPermissions;

  bool HasPermission(std::string_view permission) const;
  // The SDK's JSON form; the permission lists are comma-joined texts, as the phone SDK writes them.
  std::string ToJson() const;
};

// One answer of the SDK to a login or a graph request.
struct SocialResult {
  std::string rawResult;             // the answer's text; empty when the SDK answered with nothing
  std::optional<std::string> error;  // set when the request failed
  bool cancelled = false;            // the player closed the dialog
  std::optional<SocialAccessToken> accessToken;  // logins that succeeded
};
using SocialResultPtr = std::shared_ptr<const SocialResult>;
using SocialCallback = std::function<void(const SocialResultPtr&)>;

enum class SocialHttpMethod { GET, POST, DELETE };

// A multipart form for a graph POST.
struct SocialForm {
  struct TextField {
    std::string name;
    std::string value;
  };
  struct BinaryField {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string fileName;
    std::string mimeType;
  };
  std::vector<TextField> textFields;
  std::vector<BinaryField> binaryFields;

  void AddField(std::string name, std::string value) { textFields.push_back({std::move(name), std::move(value)}); }
  void AddBinaryData(std::string name, std::vector<uint8_t> bytes, std::string fileName, std::string mimeType) {
    binaryFields.push_back({std::move(name), std::move(bytes), std::move(fileName), std::move(mimeType)});
  }
  const TextField* Text(std::string_view name) const;
  const BinaryField* Binary(std::string_view name) const;
};

class SocialNetwork {
 public:
  virtual ~SocialNetwork() = default;
  // onInitComplete is called once, later, on the game thread.
  virtual void Init(std::function<void()> onInitComplete) = 0;
  virtual bool IsInitialized() const = 0;
  // Reports that the app came to the front (the network's own activation event).
  virtual void ActivateApp() = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, SocialCallback callback) = 0;
  virtual void LogInWithPublishPermissions(const std::vector<std::string>& permissions, SocialCallback callback) = 0;
  virtual void LogOut() = 0;
  // A graph request such as "/me?fields=name" or "me/photos"; `form` only with POST.
  virtual void API(const std::string& query, SocialHttpMethod method, SocialCallback callback,
                   const SocialForm* form = nullptr) = 0;
};

// The engine's social network: the local stand-in unless a real SDK has been set.
class SocialNetworkService {
 public:
  static SocialNetworkService& Instance();

  SocialNetwork& Network();
  void SetNetwork(std::unique_ptr<SocialNetwork> network) { network_ = std::move(network); }

 private:
  std::unique_ptr<SocialNetwork> network_;
};

}  // namespace platform
