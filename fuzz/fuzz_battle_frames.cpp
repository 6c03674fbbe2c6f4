// The battle server's side of a connection: one WebSocket message is decoded as a frame, and a
// request goes to a hub with two logged-in players in a room, as it would on the server. Whatever
// the bytes, nothing crashes, every request gets one answer, and a decoded frame encodes again.
#include <string>

#include <google/protobuf/stubs/logging.h>

#include "FuzzSupport.h"
#include "battle/Hub.h"

namespace Battle = Vellora::KeyRush::Battle;

namespace {

struct CountingPeer : Battle::Peer {
  int responses = 0;
  void Send(std::shared_ptr<const std::string> frame) override {
    const Battle::DecodeResult d = Battle::DecodeFrame(*frame);
    fuzz::Check(d.frame.has_value());  // the server only sends what it can read back
    responses += d.frame->kind == Battle::Kind::Response ? 1 : 0;
  }
  void Close(const std::string&) override {}
  int RoundTripMs() const override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Battle::DecodeResult d = Battle::DecodeFrame(fuzz::Text(data, size));
  if (!d.frame) return 0;
  const Battle::Frame& f = *d.frame;
  const std::string again = f.kind == Battle::Kind::Request    ? Battle::EncodeRequest(f.request)
                            : f.kind == Battle::Kind::Response ? Battle::EncodeResponse(f.response)
                                                               : Battle::EncodeEmit(f.emit);
  fuzz::Check(Battle::DecodeFrame(again).frame.has_value() || again.size() > Battle::kMaxMessageBytes);
  if (f.kind != Battle::Kind::Request) return 0;

  Battle::Metrics metrics;
  Battle::HubOptions options;
  options.seed = 1;
  Battle::Hub hub(options, Battle::TokenSigner("fuzz"), metrics);
  CountingPeer a, b;
  int64_t now = 1'000'000;
  hub.Connected(a, {}, now);
  hub.Connected(b, {}, now);
  Battle::pb::GeneralRequest login;
  login.set_type(static_cast<int32_t>(Battle::RequestType::Login));
  login.mutable_rq_login()->set_version_client(1);
  login.mutable_rq_login()->set_user_id("a");
  hub.Request(a, login, now);
  login.mutable_rq_login()->set_user_id("b");
  hub.Request(b, login, now);
  Battle::pb::GeneralRequest create;
  create.set_type(static_cast<int32_t>(Battle::RequestType::CreateRoomInvite));
  hub.Request(a, create, now);
  const int before = b.responses;
  // The fuzzed request, from the player outside the room and from the one in it, then time passes.
  hub.Request(b, f.request, now);
  hub.Request(a, f.request, now + 1);
  fuzz::Check(b.responses == before + 1);
  hub.Tick(now + 20000);
  hub.Disconnected(a, now + 20000);
  hub.Tick(now + 40000);
  return 0;
}
