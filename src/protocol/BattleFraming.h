#pragma once
// How the battle messages travel: one binary WebSocket message is one kind byte followed by the
// serialized envelope. The numbers below are the wire contract between the game and keyrush-battle;
// docs/battle-protocol.md explains each of them. Never renumber.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Messages.h"

namespace Vellora::KeyRush::Battle {

namespace pb = ::velr_server_proto_kr_package;

// The WebSocket path the server answers on.
inline constexpr const char* kPath = "/battle";
inline constexpr uint16_t kDefaultPort = 7004;
// Larger messages close the connection that sent them.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;
// The client pings this often; two missed intervals either way count as a drop.
inline constexpr int kPingIntervalMs = 5000;
inline constexpr int kDropAfterMs = 2 * kPingIntervalMs;
// Live state goes each way ten times a second.
inline constexpr int kSyncIntervalMs = 100;
// A dropped player keeps the seat this long.
inline constexpr int kRejoinWindowMs = 15000;
// Added to the largest round trip when the common start is set.
inline constexpr int kStartLeadMs = 3000;
// Clock samples the client takes before it trusts its offset to the server.
inline constexpr int kClockSamples = 8;

// A chat content that starts with this is an emotion, named by the rest ("emotion:wave").
inline constexpr const char* kEmotionPrefix = "emotion:";

enum class Kind : uint8_t { Request = 1, Response = 2, Emit = 3 };

// GeneralRequest.type: which request the envelope carries.
enum class RequestType : int32_t {
  Login = 1,
  PlayerJoinRoom = 2,  // matchmaking
  PlayerLeaveRoom = 3,
  PlayerReadySyncToPlay = 4,
  ChangeRoomToGameplay = 5,
  BroadcastBehavior = 6,
  ChatInRoom = 7,
  Ping = 8,
  PlayerJoinReplay = 9,
  GetRoomInfo = 10,
  CreateRoomInvite = 11,
  JoinRoomInvite = 12,
};

// GeneralResponse.result_code and the announcements' result_code.
enum class ResultCode : int32_t {
  Ok = 0,
  BadRequest = 1,       // the envelope's type and its request do not match
  NotLoggedIn = 2,
  BadToken = 3,         // a seat was claimed without the token it was given with
  VersionTooOld = 4,    // version_client below what the server accepts
  NoSuchRoom = 5,       // unknown room id or invitation code
  RoomFull = 6,
  NotInRoom = 7,
  WrongState = 8,       // e.g. ready twice, or live data outside play
  Refused = 9,          // live data the server does not believe (logged)
  RateLimited = 10,
  ElsewhereNode = 11,   // the room lives on another node: extra holds its address
  ShuttingDown = 12,
  PlayerDropped = 13,   // in announcements: a player left for good
};

// DataRoomInfor.status
enum class RoomStatus : int32_t { Waiting = 0, Ready = 1, Playing = 2, Finished = 3, Closed = 4 };

// DataPlayerInfor.game_status and DataSyncContent.game_status
enum class GameStatus : int32_t { InRoom = 0, Ready = 1, Playing = 2, Finished = 3, Died = 4, Left = 5 };

// DataRoomInfor.room_type
enum class RoomType : int32_t { Matchmaking = 0, Invite = 1 };

// ANNOUCERoomJoinStatus.type: what changed.
enum class JoinStatus : int32_t { Joined = 0, Left = 1, Ready = 2, Dropped = 3, Rejoined = 4, SongSet = 5 };

struct Frame {
  Kind kind = Kind::Request;
  pb::GeneralRequest request;   // kind Request
  pb::GeneralResponse response; // kind Response
  pb::GeneralEmitFromServer emit;  // kind Emit
};

std::string EncodeRequest(const pb::GeneralRequest& request);
std::string EncodeResponse(const pb::GeneralResponse& response);
std::string EncodeEmit(const pb::GeneralEmitFromServer& emit);

// The clock of `time_server` and the common start: Unix time in ms (the second one to the µs).
int64_t UnixMs();
double UnixMsPrecise();
// A monotonic clock in ms, for round trips and silences on either end of the socket.
double SteadyMs();

enum class DecodeError { Empty, TooLarge, UnknownKind, BadMessage };
const char* DescribeDecodeError(DecodeError error);

struct DecodeResult {
  std::optional<Frame> frame;
  DecodeError error = DecodeError::Empty;
};
// Reads one WebSocket message. Unknown fields inside the envelope are dropped.
DecodeResult DecodeFrame(std::string_view bytes);

// False when the envelope names a request it does not carry (empty requests always match).
bool RequestMatchesType(const pb::GeneralRequest& request);

}  // namespace Vellora::KeyRush::Battle
