#pragma once
// What a bus message is about. Stored as a 32-bit signed integer; the values are fixed.
#include <cstdint>

namespace Vellora::Utils {

enum class MessageBusType : int32_t {
  NONE = 0,
  FacebookLoggedIn = 1,
  FacebookLoggedOut = 2,
  LoginProcessFinished = 3,
  ExpIncreased = 4,       // data: int32_t, experience added
  LifeChanged = 5,
  DiamondChanged = 6,
  SongRecordChanged = 7,
  TimeLifeCountDown = 8,  // data: int32_t, seconds left (0 when no countdown runs)
  LanguageChanged = 11,   // data: std::string, the language now in force
  UserDataChanged = 12,
  UserDataLinked = 13,
  FriendsLoaded = 14,
  FriendSongLeaderboardLoaded = 15,
  GlobalSongLeaderboardLoaded = 16,
  CompletedPostStatusShareFacebook = 17,
  CancelPostStatusShareFacebook = 18,
  PlaySongAction = 20,
  Evt_Room_Join_Status = 201,
  Evt_Room_MoveTo_Gameplay = 202,
  Evt_Room_Sync_Status = 203,
  Evt_Room_Error_To_Play = 204,
  Evt_Room_Ready_To_Play = 205,
  Evt_Room_Finish = 206,
  Evt_SyncBehaviorToRoom = 207,
  Evt_Room_Chat = 208,
  Evt_Kick_out = 209,
  Evt_HasError = 1000,
  Evt_Online_Disconnect = 2000,
  OnMeDieOnline = 2001,
};

}  // namespace Vellora::Utils
