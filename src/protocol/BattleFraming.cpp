/*
 * Turns the battle envelopes into single binary messages and back, and supplies the clocks used
 * for their timing. Encoding puts the kind byte in front of the serialized envelope; decoding
 * checks the size, picks the envelope by that byte and parses the rest. Decoding does not compare
 * a request's type with its content, so that takes a separate RequestMatchesType call.
 */
#include "protocol/BattleFraming.h"

#include <chrono>

namespace Vellora::KeyRush::Battle {
namespace {

// AppendToString keeps what the string already holds, so the kind byte stays in front of the
// envelope.
std::string Prefixed(Kind kind, const google::protobuf::Message& m) {
  std::string out(1, static_cast<char>(kind));
  m.AppendToString(&out);
  return out;
}

}  // namespace

int64_t UnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

double UnixMsPrecise() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The steady clock's epoch is unspecified, so only differences between two readings on the same
// machine mean anything.
double SteadyMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string EncodeRequest(const pb::GeneralRequest& request) { return Prefixed(Kind::Request, request); }
std::string EncodeResponse(const pb::GeneralResponse& response) { return Prefixed(Kind::Response, response); }
std::string EncodeEmit(const pb::GeneralEmitFromServer& emit) { return Prefixed(Kind::Emit, emit); }

const char* DescribeDecodeError(DecodeError error) {
  switch (error) {
    case DecodeError::Empty: return "empty message";
    case DecodeError::TooLarge: return "message over 64 KiB";
    case DecodeError::UnknownKind: return "unknown message kind";
    case DecodeError::BadMessage: return "malformed envelope";
  }
  return "?";
}

// On success `error` still holds its default, Empty, so test `frame` to tell whether decoding
// worked.
DecodeResult DecodeFrame(std::string_view bytes) {
  DecodeResult result;
  if (bytes.empty()) return result;
  // The limit includes the kind byte: 65536 bytes pass, 65537 do not. It also keeps the body size
  // within the int that ParseFromArray takes.
  if (bytes.size() > kMaxMessageBytes) {
    result.error = DecodeError::TooLarge;
    return result;
  }
  Frame frame;
  const auto kind = static_cast<uint8_t>(bytes[0]);
  google::protobuf::Message* target = nullptr;
  switch (kind) {
    case 1: frame.kind = Kind::Request; target = &frame.request; break;
    case 2: frame.kind = Kind::Response; target = &frame.response; break;
    case 3: frame.kind = Kind::Emit; target = &frame.emit; break;
    default: result.error = DecodeError::UnknownKind; return result;
  }
  const std::string_view body = bytes.substr(1);
  if (!target->ParseFromArray(body.data(), static_cast<int>(body.size()))) {
    result.error = DecodeError::BadMessage;
    return result;
  }
  // `target` points into the local `frame`, so this has to happen before the move below.
  target->DiscardUnknownFields();
  result.frame = std::move(frame);
  return result;
}

bool RequestMatchesType(const pb::GeneralRequest& r) {
  switch (static_cast<RequestType>(r.type())) {
    case RequestType::Login: return r.has_rq_login();
    case RequestType::PlayerJoinRoom: return r.has_rq_player_join_room();
    case RequestType::PlayerLeaveRoom: return true;  // an empty message is not written
    case RequestType::PlayerReadySyncToPlay: return true;
    case RequestType::ChangeRoomToGameplay: return true;
    case RequestType::BroadcastBehavior: return r.has_rq_broadcast_behavior();
    case RequestType::ChatInRoom: return r.has_rq_chat_in_room();
    case RequestType::Ping: return true;
    case RequestType::PlayerJoinReplay: return r.has_rq_join_replay();
    case RequestType::GetRoomInfo: return r.has_rq_get_room_info();
    case RequestType::CreateRoomInvite: return true;
    case RequestType::JoinRoomInvite: return r.has_rq_join_room_invite();
  }
  // Reached for any number outside the enum, such as an unset type of 0 or 13.
  return false;
}

}  // namespace Vellora::KeyRush::Battle
