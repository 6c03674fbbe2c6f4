/*
 * Checks the parts of battle play that need neither a room nor a socket: message frames, the
 * signed token for a seat, rating arithmetic and server addresses. The tests call plain functions
 * or a signer built on the spot and share no state, so their order does not matter. Messages go
 * through an encoder and back through DecodeFrame, which gives a frame or the error that explains
 * its absence.
 */
#include <gtest/gtest.h>

#include "battle/Rating.h"
#include "battle/Token.h"
#include "platform/battle/BattleClient.h"
#include "protocol/BattleFraming.h"

namespace Vellora::KeyRush::Battle {
namespace {

TEST(BattleFraming, RoundTripsEachKindAndRefusesWhatIsNotAFrame) {
  pb::GeneralRequest login;
  login.set_type(static_cast<int32_t>(RequestType::Login));
  login.mutable_rq_login()->set_user_id("u1");
  const std::string bytes = EncodeRequest(login);
  // The kind travels as the first byte, 1 for a request; the cases below build frames by hand on
  // that layout.
  ASSERT_EQ(bytes[0], 1);
  DecodeResult d = DecodeFrame(bytes);
  ASSERT_TRUE(d.frame);
  EXPECT_EQ(d.frame->kind, Kind::Request);
  EXPECT_EQ(d.frame->request.rq_login().user_id(), "u1");

  pb::GeneralEmitFromServer emit;
  emit.mutable_an_sync_room_chat()->set_content("hi");
  d = DecodeFrame(EncodeEmit(emit));
  ASSERT_TRUE(d.frame);
  EXPECT_EQ(d.frame->kind, Kind::Emit);
  EXPECT_EQ(d.frame->emit.an_sync_room_chat().content(), "hi");

  // The kind byte is built with a length, because the plain literal "\x00" would become an empty
  // string and test Empty instead.
  struct Case {
    std::string bytes;
    DecodeError error;
  } cases[] = {
      {"", DecodeError::Empty},
      {std::string(1, '\x04') + "x", DecodeError::UnknownKind},
      {std::string(1, '\x00'), DecodeError::UnknownKind},
      {std::string(1, '\x01') + "\x12\x05\x0a", DecodeError::BadMessage},  // field 2 cut short
      {std::string(1, '\x01') + std::string(kMaxMessageBytes, 'a'), DecodeError::TooLarge},
  };
  for (const Case& c : cases) {
    d = DecodeFrame(c.bytes);
    EXPECT_FALSE(d.frame) << DescribeDecodeError(c.error);
    EXPECT_EQ(d.error, c.error) << DescribeDecodeError(c.error);
  }
  // A kind byte alone is an empty envelope, which is a valid one.
  EXPECT_TRUE(DecodeFrame(std::string(1, '\x02')).frame);
}

TEST(BattleFraming, EnvelopeTypeMustMatchTheRequestItCarries) {
  pb::GeneralRequest r;
  r.set_type(static_cast<int32_t>(RequestType::JoinRoomInvite));
  EXPECT_FALSE(RequestMatchesType(r));
  r.mutable_rq_join_room_invite()->set_invited_code("ABCDEF");
  EXPECT_TRUE(RequestMatchesType(r));
  // The invitation is still set, so the type number alone breaks the match.
  r.set_type(99);
  EXPECT_FALSE(RequestMatchesType(r));
}

TEST(SeatToken, HoldsForItsUserUntilItExpiresAndNotWhenAltered) {
  TokenSigner signer("a key of the server");
  const std::string token = signer.Sign("player-1", 5000);
  EXPECT_EQ(signer.Verify(token, 4999), "player-1");
  EXPECT_FALSE(signer.Verify(token, 5001)) << "expired";
  EXPECT_FALSE(TokenSigner("another key").Verify(token, 0)) << "signed by another server";
  // Both ids have eight characters, so the token keeps its length and everything after them. Time
  // 0 rules out expiry as the cause of the refusal.
  std::string other = token;
  other.replace(0, 8, "player-2");
  EXPECT_FALSE(signer.Verify(other, 0)) << "the user id was changed";
  EXPECT_FALSE(signer.Verify("garbage", 0));
  EXPECT_NE(TokenSigner("").Sign("u", 1), TokenSigner("").Sign("u", 1)) << "no key given: a random one each";
}

TEST(BattleRating, EloWithKOf32FromAStartOf1000) {
  EXPECT_EQ(RatingAfter(0, 0, 1), 1016);  // two new players: the winner gains half of K
  EXPECT_EQ(RatingAfter(0, 0, 0), 984);
  EXPECT_EQ(RatingAfter(1000, 1000, 0.5), 1000);
  // The expected result is 1 / (1 + 10^(-400/400)) = 0.909, so a win adds 32 * 0.091 = 2.9. With
  // the ratings swapped it adds 29.1, hence 1029 below.
  EXPECT_EQ(RatingAfter(1400, 1000, 1), 1403) << "beating a much weaker player gains little";
  EXPECT_EQ(RatingAfter(1000, 1400, 1), 1029);
  EXPECT_GE(RatingAfter(1, 3000, 0), 1) << "a rating never falls to 0, which means unrated";
}

TEST(ServerUrl, TakesWsAndWssAddressesOnly) {
  auto a = ParseServerUrl("ws://127.0.0.1:7100/battle");
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->tls);
  EXPECT_EQ(a->host, "127.0.0.1");
  EXPECT_EQ(a->port, "7100");
  EXPECT_EQ(a->path, "/battle");
  a = ParseServerUrl("ws://example.test");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->port, "7004");
  EXPECT_EQ(a->path, "/battle");
  // The brackets keep the colons of the host apart from the one before the port, and are not part
  // of the host returned.
  a = ParseServerUrl("ws://[::1]:9000");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->host, "::1");
  EXPECT_EQ(a->port, "9000");
  a = ParseServerUrl("wss://battle.example.test/rooms");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->tls);
  EXPECT_EQ(a->host, "battle.example.test");
  EXPECT_EQ(a->port, "7004");
  EXPECT_EQ(a->path, "/rooms");
  for (const char* bad : {"http://x:1", "ws://", "wss://", "ws://host:", "ws://host:port", "ws://[::1", "wsss://x:1"})
    EXPECT_FALSE(ParseServerUrl(bad)) << bad;
}

}  // namespace
}  // namespace Vellora::KeyRush::Battle
