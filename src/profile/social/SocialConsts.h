#pragma once
// Names shared by the social login and the cloud profile: the fields the game writes on the cloud
// user and the one it reads, the permissions it asks for, and the build switch for live builds.
namespace Vellora::Utils::SocialConsts {

// Written on the cloud user.
inline constexpr const char* FB_USERNAME = "fbUsername";
inline constexpr const char* FB_EMAIL = "fbEmail";
inline constexpr const char* FB_AVATAR = "fbAvatar";
inline constexpr const char* FB_COVER = "fbCover";
inline constexpr const char* USER_ID = "user_id";
// Read from the cloud user: a whole profile as its JSON text.
inline constexpr const char* DATA = "data";

inline constexpr const char* PUBLISH_ACTIONS = "publish_actions";

// Live builds never post for the player.
inline constexpr bool BUILD_LIVE = false;

}  // namespace Vellora::Utils::SocialConsts
