// Value equality, its hash and the JSON text of battle messages.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

#include "ProtocolTestUtil.h"
#include "protocol/MessageOps.h"

namespace {

using google::protobuf::Message;
namespace KR = protocol_test::KR;
namespace Protocol = Vellora::KeyRush::Protocol;

// Checks that Equals, GetHashCode and ToString go by the value of a message. Small builders make
// messages that differ in a chosen respect, kPairs couples them with the expected verdict, and the
// first test builds and compares each pair. The later tests put messages into a hash set and
// compare JSON text with exact strings.
KR::DataSyncContent Sync(std::initializer_list<std::pair<const char*, int>> notes) {
  KR::DataSyncContent sync;
  sync.set_score(50);
  for (const auto& [key, value] : notes) (*sync.mutable_notes())[key] = value;
  return sync;
}

// Both sides are factories because Message is abstract, so a row can't hold one by value.
struct PairCase {
  const char* what;
  std::function<std::unique_ptr<Message>()> a;
  std::function<std::unique_ptr<Message>()> b;
  bool equal;
};

// The closure keeps its own copy of the message, and each call makes another on the heap, so the
// two sides of a pair are separate objects.
template <typename T>
std::function<std::unique_ptr<Message>()> Of(T value) {
  return [value] { return std::make_unique<T>(value); };
}

KR::DataPlayerInfor WithSongs(std::initializer_list<int> songs) {
  KR::DataPlayerInfor player = protocol_test::Player("s1", "Ana", 10);
  for (int song : songs) player.add_list_song(song);
  return player;
}

// Calling mutable_rq_ping() is enough to make the sub-message present, though it has no fields;
// the two results differ in presence alone.
KR::GeneralRequest WithPing(bool ping) {
  KR::GeneralRequest request;
  if (ping) request.mutable_rq_ping();
  return request;
}

KR::DataPlayerInfor WithCoff(float coff) {
  KR::DataPlayerInfor player;
  player.set_coff_exp(coff);
  return player;
}

KR::DataPlayerInfor WithStrings(const std::string& sid, const std::string& name) {
  KR::DataPlayerInfor player;
  player.set_sid(sid);
  player.set_name(name);
  return player;
}

// wins is field 1 in both types used below, so both serialize to 08 01, and a comparison of bytes
// alone would take them for equal.
template <typename T>
std::unique_ptr<Message> Wins(int wins) {
  auto message = std::make_unique<T>();
  message->set_wins(wins);
  return message;
}

// The NaN row matters because == says NaN differs from itself; the map row because a protobuf map
// has no defined iteration order.
const PairCase kPairs[] = {
    {"map entries compare whatever order they were added in", Of(Sync({{"a", 1}, {"b", 2}, {"c", 3}})),
     Of(Sync({{"c", 3}, {"a", 1}, {"b", 2}})), true},
    {"a different map value", Of(Sync({{"a", 1}, {"b", 2}})), Of(Sync({{"a", 1}, {"b", 9}})), false},
    {"a missing map entry", Of(Sync({{"a", 1}, {"b", 2}})), Of(Sync({{"a", 1}})), false},
    {"lists compare in order", Of(WithSongs({1, 2})), Of(WithSongs({2, 1})), false},
    {"the same list", Of(WithSongs({1, 2})), Of(WithSongs({1, 2})), true},
    {"an absent sub-message is not an empty one", Of(WithPing(false)), Of(WithPing(true)), false},
    {"NaN equals NaN, so a message equals its copy", Of(WithCoff(std::numeric_limits<float>::quiet_NaN())),
     Of(WithCoff(std::numeric_limits<float>::quiet_NaN())), true},
    {"floats by value", Of(WithCoff(1.5f)), Of(WithCoff(1.25f)), false},
    {"which string field holds a text matters", Of(WithStrings("x", "")), Of(WithStrings("", "x")), false},
    {"same bytes, different types", [] { return Wins<KR::REQUESTPlayerJoinRoom>(1); },
     [] { return Wins<KR::REQUESTCreateRoomInvite>(1); }, false},
};

TEST(MessageOps, EqualityAndHashAgree) {
  for (const PairCase& pair : kPairs) {
    SCOPED_TRACE(pair.what);
    const std::unique_ptr<Message> a = pair.a();
    const std::unique_ptr<Message> b = pair.b();
    EXPECT_EQ(Protocol::Equals(*a, *b), pair.equal);
    // Swapping the arguments catches a comparison that walks only the left side, for example one
    // that misses the extra map entry "b" when it sits on the right.
    EXPECT_EQ(Protocol::Equals(*b, *a), pair.equal);
    EXPECT_TRUE(Protocol::Equals(*a, *a));
    // Hashes are compared for equal pairs only, since different values are allowed to collide.
    if (pair.equal) {
      EXPECT_EQ(Protocol::GetHashCode(*a), Protocol::GetHashCode(*b));
    }
  }
}

TEST(MessageOps, HashTellsDifferentValuesApart) {
  // Not required of a hash, but one that ignored a kind of field would be useless in a set.
  std::unordered_set<KR::DataPlayerInfor, Protocol::MessageHash, Protocol::MessageEqual> players;
  players.insert(protocol_test::Player("s1", "Ana", 10));
  players.insert(protocol_test::Player("s1", "Ana", 10));
  players.insert(protocol_test::Player("s1", "Ana", 11));
  players.insert(WithSongs({1, 2}));
  players.insert(WithSongs({2, 1}));
  players.insert(WithCoff(2.0f));
  players.insert(WithStrings("x", ""));
  players.insert(WithStrings("", "x"));
  // Eight inserts, of which the second Ana with score 10 is a duplicate. Both song orders count,
  // as do "x" in sid and "x" in name.
  EXPECT_EQ(players.size(), 7u);

  std::unordered_set<std::size_t> hashes;
  for (const auto& player : players) hashes.insert(Protocol::GetHashCode(player));
  // A collision here would be legal but would show that some difference, such as list order, does
  // not reach the hash.
  EXPECT_EQ(hashes.size(), players.size());
}

TEST(MessageOps, ToStringIsCompactJsonWithTheSchemaNames) {
  // The setters run out of order on purpose of the check: the text must follow field numbers 3, 8,
  // 9, 18, 28.
  KR::DataPlayerInfor player;
  player.set_last_update(42);
  player.add_list_song(3);
  player.set_is_vip(true);
  player.set_user_name("Ana");
  // The C++ accessor is all lower case, while the JSON key keeps the schema's battleRating.
  player.set_battlerating(1500);
  EXPECT_EQ(Protocol::ToString(player),
            R"({"user_name":"Ana","is_vip":true,"list_song":[3],"last_update":"42","battleRating":1500})");

  KR::DataChat chat;
  // CHAT_EMOTION is 1; the zero value would count as the default and be left out of the text.
  chat.set_type_chat(KR::CHAT_EMOTION);
  EXPECT_EQ(Protocol::ToString(chat), R"({"type_chat":"CHAT_EMOTION"})");
  EXPECT_EQ(Protocol::ToString(KR::GeneralRequest()), "{}");
  EXPECT_EQ(Protocol::ToString(WithPing(true)), R"({"rq_ping":{}})");
}

}  // namespace
