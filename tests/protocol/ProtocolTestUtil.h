#pragma once
// Small helpers shared by the protocol tests: hex text for wire bytes, and typical messages.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "protocol/Messages.h"

namespace protocol_test {

namespace KR = Vellora::server::protobuf::KR::Dataclass;

// "60 01 72" for the bytes 0x60 0x01 0x72.
inline std::string Hex(std::string_view bytes) {
  std::string out;
  char byte[4];
  for (unsigned char c : bytes) {
    std::snprintf(byte, sizeof byte, out.empty() ? "%02x" : " %02x", c);
    out += byte;
  }
  return out;
}

// The inverse of Hex; white space between bytes is ignored.
inline std::string FromHex(std::string_view hex) {
  std::string out;
  std::string digits;
  for (char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    digits += c;
    if (digits.size() == 2) {
      out += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  return out;
}

inline KR::DataPlayerInfor Player(const std::string& sid, const std::string& name, int score) {
  KR::DataPlayerInfor player;
  player.set_sid(sid);
  player.set_user_name(name);
  player.set_score(score);
  return player;
}

// The server relaying two players' running state to the room.
inline KR::GeneralEmitFromServer TwoPlayerSync() {
  KR::GeneralEmitFromServer emit;
  KR::ANNOUCESyncBehaviorToRoom* sync = emit.mutable_an_sync_behavior_room();
  sync->set_result_code(1);
  sync->set_time_server(1700000000123);
  sync->set_room_id("room-7");
  KR::DataPlayerInfor* ana = sync->add_new_sync_data();
  *ana = Player("s1", "Ana", 1200);
  ana->set_perfect(10);
  ana->set_coff_exp(1.5f);
  ana->add_list_song(3);
  ana->add_list_song(5);
  ana->set_is_ready(true);
  KR::DataPlayerInfor* bo = sync->add_new_sync_data();
  *bo = Player("s2", "Bo", 900);
  bo->set_bad(1);
  bo->set_auto_bot(true);
  bo->set_last_update(-42);
  return emit;
}

}  // namespace protocol_test
