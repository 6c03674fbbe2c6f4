// Wire bytes worked out by hand, round trips of every message type, merging and unknown fields.
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ProtocolTestUtil.h"
#include "protocol/MessageOps.h"
#include "protocol/ProtoJsonCodec.h"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using protocol_test::FromHex;
using protocol_test::Hex;
namespace KR = protocol_test::KR;
namespace Protocol = Vellora::KeyRush::Protocol;

// Tests the wire format from several sides. kGolden pairs messages with hex text and is checked
// for writing and for reading, while Fill sets fields through reflection so that a single
// parameterized test can take each message type through copying, wire bytes and JSON. The Merge
// tests then feed overlapping, malformed and unknown data to a target that may already hold
// values. Results are compared with Protocol::Equals, and where the bytes themselves matter, as
// hex.
struct GoldenCase {
  const char* what;
  std::function<std::unique_ptr<Message>()> build;
  // Spacing is free, since FromHex drops it; double spaces set the fields apart.
  const char* hex;
};

// T has to be spelled out by the caller, because it can't be deduced from a lambda through
// std::function.
template <typename T>
std::unique_ptr<Message> Make(std::function<void(T&)> fill) {
  auto message = std::make_unique<T>();
  fill(*message);
  return message;
}

const GoldenCase kGolden[] = {
    {"an empty envelope is no bytes at all", [] { return Make<KR::GeneralRequest>([](auto&) {}); }, ""},
    {"fields at their default are not written",
     [] {
       // These scalars have no presence in proto3, so assigning "" or 0 leaves the same state as
       // not assigning.
       return Make<KR::DataRoomInfor>([](KR::DataRoomInfor& room) {
         room.set_room_id("");
         room.set_max(0);
         room.set_last_update(0);
       });
     },
     ""},
    {"is_master (12) is written before rq_create_room_invite (14), whatever the declaration order",
     [] {
       // A tag is number*8 + wire type: 12*8+0 is 0x60 and 14*8+2 is 0x72. The two bytes 08 03
       // inside are wins = 3.
       return Make<KR::GeneralRequest>([](KR::GeneralRequest& request) {
         request.mutable_rq_create_room_invite()->set_wins(3);
         request.set_is_master(true);
       });
     },
     "60 01  72 02 08 03"},
    {"a present but empty sub-message is written with length zero",
     [] { return Make<KR::GeneralRequest>([](KR::GeneralRequest& request) { request.mutable_rq_ping(); }); },
     "4a 00"},
    {"list_song is packed; -1 takes ten bytes as int32",
     [] {
       // The length 0x0d is 13: one byte for 1, two for 300 and ten for -1. 300 is 2*128+44, so
       // the low group 44 gets the continuation bit (0xac) and 02 follows. -1 is sign-extended to
       // 64 bits, which takes ten groups of seven.
       return Make<KR::DataPlayerInfor>([](KR::DataPlayerInfor& player) {
         player.add_list_song(1);
         player.add_list_song(300);
         player.add_list_song(-1);
       });
     },
     "4a 0d 01 ac 02 ff ff ff ff ff ff ff ff ff 01"},
    {"a notes entry is one length-delimited key/value record, before status (12)",
     [] {
       // 0x5a is 11*8+2. The five bytes are key "a" as field 1 (0a 01 61) and value 5 as field 2
       // (10 05). One entry only, because the order of several is not fixed.
       return Make<KR::DataSyncContent>([](KR::DataSyncContent& sync) {
         sync.set_status(2);
         (*sync.mutable_notes())["a"] = 5;
       });
     },
     "5a 05 0a 01 61 10 05  60 02"},
    {"string, float as fixed32 and int64 behind a two-byte tag (18)",
     [] {
       // Set in falling order, written as 2, 6, 18. 1.5f is 0x3fc00000, stored low byte first. The
       // tag 18*8 = 144 no longer fits in seven bits and becomes 90 01.
       return Make<KR::DataPlayerInfor>([](KR::DataPlayerInfor& player) {
         player.set_last_update(300);
         player.set_coff_exp(1.5f);
         player.set_user_id("u");
       });
     },
     "12 01 75  35 00 00 c0 3f  90 01 ac 02"},
    {"an enum is a varint",
     [] {
       return Make<KR::DataChat>([](KR::DataChat& chat) {
         chat.set_type_chat(KR::CHAT_EMOTION);
         chat.set_content("hi");
       });
     },
     "08 01  12 02 68 69"},
    {"room_id is field 10 of an announcement",
     [] {
       // 0x52 is 10*8+2, and result_code (1) comes first although it is set last.
       return Make<KR::ANNOUCEKickout>([](KR::ANNOUCEKickout& kick) {
         kick.set_room_id("r");
         kick.set_result_code(1);
       });
     },
     "08 01  52 01 72"},
};

TEST(WireFormat, GoldenBytes) {
  for (const GoldenCase& golden : kGolden) {
    SCOPED_TRACE(golden.what);
    const std::unique_ptr<Message> message = golden.build();
    const std::string expected = FromHex(golden.hex);
    EXPECT_EQ(Hex(message->SerializeAsString()), Hex(expected));
    EXPECT_EQ(message->ByteSizeLong(), expected.size());

    // New() makes an empty message of the same concrete type, which the Message pointer alone does
    // not reveal.
    std::unique_ptr<Message> parsed(message->New());
    ASSERT_TRUE(parsed->ParseFromString(expected));
    EXPECT_TRUE(Protocol::Equals(*parsed, *message)) << parsed->DebugString();
  }
}

TEST(WireFormat, ZeroBytesDecodeToAllDefaults) {
  KR::GeneralRequest request;
  request.set_type(4);  // merging nothing keeps what was there
  // Merging adds to the target, whereas ParseFromString below clears it first.
  ASSERT_TRUE(Protocol::MergeFromBytes(request, ""));
  EXPECT_EQ(request.type(), 4);

  KR::GeneralRequest fresh;
  ASSERT_TRUE(fresh.ParseFromString(""));
  EXPECT_TRUE(Protocol::Equals(fresh, KR::GeneralRequest()));
  // Only the sub-message has a presence check here; is_master, a plain bool, can only be read as
  // false.
  EXPECT_FALSE(fresh.has_rq_login());
  EXPECT_FALSE(fresh.is_master());
}

// Sets every field of `message` to a value other than its default, sub-messages `depth` deep.
void Fill(Message& message, int depth) {
  const google::protobuf::Descriptor& type = *message.GetDescriptor();
  const google::protobuf::Reflection& r = *message.GetReflection();
  for (int i = 0; i < type.field_count(); ++i) {
    const FieldDescriptor* field = type.field(i);
    const int n = field->number();
    // Through reflection a map is a repeated field of entry messages, so it has to be caught
    // before the general code. The setters assume string keys and int32 values, as in notes.
    if (field->is_map()) {
      for (int entry = 0; entry < 2; ++entry) {
        Message* pair = r.AddMessage(&message, field);
        const auto& pairReflection = *pair->GetReflection();
        pairReflection.SetString(pair, field->message_type()->map_key(), "note-" + std::to_string(entry));
        // For notes (field 11) the values are -11 and -12.
        pairReflection.SetInt32(pair, field->message_type()->map_value(), -entry - n);
      }
      continue;
    }
    // Two elements, so that a lost or swapped one shows up in the comparison.
    const int count = field->is_repeated() ? 2 : 1;
    for (int k = 0; k < count; ++k) {
      // Field 6 gives 6*37 = 222 and field 1 gives -37. Numbers start at 1, so the result is not
      // zero, which would be the default and not be written.
      const int32_t small = (n % 2 ? -1 : 1) * (n * 37 + k);  // odd numbers negative
      switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
          field->is_repeated() ? r.AddInt32(&message, field, small) : r.SetInt32(&message, field, small);
          break;
        case FieldDescriptor::CPPTYPE_INT64: {
          // Close to the int64 minimum, where a double can't tell neighbours apart; a JSON path
          // that went through doubles would alter it.
          const int64_t big = std::numeric_limits<int64_t>::min() + n + k;
          field->is_repeated() ? r.AddInt64(&message, field, big) : r.SetInt64(&message, field, big);
          break;
        }
        case FieldDescriptor::CPPTYPE_FLOAT:
          // A quarter is exact in binary, so 222.25 survives the text form without rounding.
          field->is_repeated() ? r.AddFloat(&message, field, small + 0.25f)
                               : r.SetFloat(&message, field, small + 0.25f);
          break;
        case FieldDescriptor::CPPTYPE_BOOL:
          field->is_repeated() ? r.AddBool(&message, field, true) : r.SetBool(&message, field, true);
          break;
        case FieldDescriptor::CPPTYPE_ENUM: {
          // The last declared value, because the first is the default; for ChatType this is 1.
          const int last = field->enum_type()->value(field->enum_type()->value_count() - 1)->number();
          field->is_repeated() ? r.AddEnumValue(&message, field, last) : r.SetEnumValue(&message, field, last);
          break;
        }
        case FieldDescriptor::CPPTYPE_STRING: {
          const std::string text = field->name() + "-\xc3\xa9-" + std::to_string(k);  // not only ASCII
          field->is_repeated() ? r.AddString(&message, field, text) : r.SetString(&message, field, text);
          break;
        }
        case FieldDescriptor::CPPTYPE_MESSAGE: {
          Message* sub = field->is_repeated() ? r.AddMessage(&message, field) : r.MutableMessage(&message, field);
          // At depth 0 a sub-message stays present but empty. Starting from 3 is enough for the
          // longest chain: GeneralEmitFromServer, announcement, DataRoomInfor, DataPlayerInfor.
          if (depth > 0) Fill(*sub, depth - 1);
          break;
        }
        default:
          // FAIL returns from this call of Fill only; the test is marked as failed, but the caller
          // runs on.
          FAIL() << "the schema uses no " << field->cpp_type_name() << " fields: " << field->full_name();
      }
    }
  }
}

// The parameter is a message type name, from which the test builds the message.
class EveryMessageType : public testing::TestWithParam<std::string> {};

TEST_P(EveryMessageType, SurvivesWireAndJsonRoundTrips) {
  const std::unique_ptr<Message> original = Protocol::NewMessage(GetParam());
  ASSERT_NE(original, nullptr);
  Fill(*original, 3);

  // Clone
  std::unique_ptr<Message> clone(original->New());
  clone->CopyFrom(*original);
  EXPECT_TRUE(Protocol::Equals(*clone, *original));
  EXPECT_EQ(Protocol::GetHashCode(*clone), Protocol::GetHashCode(*original));

  // WriteTo, CalculateSize and the parser
  std::ostringstream out;
  ASSERT_TRUE(original->SerializeToOstream(&out));
  const std::string wire = out.str();
  EXPECT_EQ(original->ByteSizeLong(), wire.size());
  std::unique_ptr<Message> parsed(original->New());
  ASSERT_TRUE(parsed->ParseFromString(wire));
  EXPECT_TRUE(Protocol::Equals(*parsed, *original)) << Protocol::ToString(*parsed);

  // Wire -> JSON -> wire
  const Protocol::CodecResult json = Protocol::DecodeToJson(GetParam(), wire);
  ASSERT_TRUE(json.ok) << json.error;
  const Protocol::CodecResult back = Protocol::EncodeFromJson(GetParam(), json.data);
  ASSERT_TRUE(back.ok) << back.error;
  std::unique_ptr<Message> fromJson(original->New());
  // Parsed and compared as a message, not byte for byte, since the map entries may come out in
  // another order.
  ASSERT_TRUE(fromJson->ParseFromString(back.data));
  EXPECT_TRUE(Protocol::Equals(*fromJson, *original)) << json.data;

  // A message with fields must not compare equal to an empty one, or the checks above say nothing.
  if (original->GetDescriptor()->field_count() > 0) {
    std::unique_ptr<Message> empty(original->New());
    EXPECT_FALSE(Protocol::Equals(*empty, *original));
    EXPECT_FALSE(wire.empty());
  }
}

// Taking the names from the schema covers a new message type without an edit here. The type name
// becomes the test's suffix, as in ".../DataChat"; gtest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Schema, EveryMessageType, testing::ValuesIn(Protocol::MessageTypeNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// An empty `id` is the same as leaving room_id unset, which the merge test uses for its second
// room.
KR::DataRoomInfor Room(const std::string& id, int status, KR::DataPlayerInfor player, int song) {
  KR::DataRoomInfor room;
  room.set_room_id(id);
  room.set_status(status);
  *room.add_list_player_view() = std::move(player);
  room.add_list_avaible_song(song);
  return room;
}

TEST(Merge, TwoRoomsAppendTheirPlayersAndOverwriteSetScalars) {
  const KR::DataRoomInfor first = Room("A", 1, protocol_test::Player("s1", "Ana", 10), 7);
  KR::DataRoomInfor second = Room("", 2, protocol_test::Player("s2", "Bo", 20), 8);
  second.set_room_name("Hall");

  // Built with setters and not with a merge, so the expectation does not depend on the code under
  // test.
  KR::DataRoomInfor expected = first;
  expected.set_status(2);
  expected.set_room_name("Hall");
  *expected.add_list_player_view() = protocol_test::Player("s2", "Bo", 20);
  expected.add_list_avaible_song(8);

  KR::DataRoomInfor byMessage = first;
  byMessage.MergeFrom(second);
  EXPECT_TRUE(Protocol::Equals(byMessage, expected)) << Protocol::ToString(byMessage);
  ASSERT_EQ(byMessage.list_player_view_size(), 2);
  EXPECT_EQ(byMessage.list_player_view(0).sid(), "s1");
  EXPECT_EQ(byMessage.list_player_view(1).sid(), "s2");
  EXPECT_EQ(byMessage.room_id(), "A");  // an empty string in the second room is no value

  // The same merge again, now from serialized bytes, which must end in the same state as
  // MergeFrom.
  KR::DataRoomInfor byStream = first;
  std::istringstream in(second.SerializeAsString());
  ASSERT_TRUE(Protocol::MergeFromStream(byStream, in));
  EXPECT_TRUE(Protocol::Equals(byStream, expected)) << Protocol::ToString(byStream);
}

TEST(Merge, SubMessagesMergeAndMapEntriesAdd) {
  KR::GeneralRequest target;
  KR::DataSyncContent* sync = target.mutable_rq_broadcast_behavior()->mutable_sync_data();
  sync->set_score(100);
  (*sync->mutable_notes())["a"] = 1;
  (*sync->mutable_notes())["b"] = 2;

  KR::GeneralRequest source;
  KR::DataSyncContent* more = source.mutable_rq_broadcast_behavior()->mutable_sync_data();
  more->set_combo(4);
  (*more->mutable_notes())["b"] = 3;
  (*more->mutable_notes())["c"] = 5;

  // The merge goes down into sync_data instead of replacing it: score stays 100 because the source
  // does not set it, and combo is added.
  ASSERT_TRUE(Protocol::MergeFromBytes(target, source.SerializeAsString()));
  const KR::DataSyncContent& merged = target.rq_broadcast_behavior().sync_data();
  EXPECT_EQ(merged.score(), 100);
  EXPECT_EQ(merged.combo(), 4);
  EXPECT_EQ(merged.notes_size(), 3);
  EXPECT_EQ(merged.notes().at("a"), 1);
  EXPECT_EQ(merged.notes().at("b"), 3);  // a later entry for the same key wins
  EXPECT_EQ(merged.notes().at("c"), 5);
}

TEST(Merge, MalformedBytesLeaveTheTargetAsItWas) {
  KR::DataRoomInfor room = Room("A", 1, protocol_test::Player("s1", "Ana", 10), 7);
  const KR::DataRoomInfor before = room;
  // A valid status field, then a player whose length runs past the end.
  const char* malformed[] = {"10 05  22 09 0a 02 73 32", "10 05  0f", "10 05  ff ff ff ff ff ff ff ff ff ff ff"};
  // All three start with status = 5 while the room holds 1, so a merge that wrote fields as it
  // read them would be seen. Then they break off differently: a player announces 9 bytes and 4
  // follow; 0f is a tag with wire type 7, which does not exist; and the last varint runs past the
  // limit of ten bytes.
  for (const char* hex : malformed) {
    SCOPED_TRACE(hex);
    EXPECT_FALSE(Protocol::MergeFromBytes(room, FromHex(hex)));
    EXPECT_TRUE(Protocol::Equals(room, before)) << Protocol::ToString(room);
    std::istringstream in(FromHex(hex));
    EXPECT_FALSE(Protocol::MergeFromStream(room, in));
    EXPECT_TRUE(Protocol::Equals(room, before)) << Protocol::ToString(room);
  }
}

TEST(Merge, FieldsTheSchemaDoesNotKnowAreSkipped) {
  KR::RESPONSEGetRoomInfo known;
  known.mutable_room()->set_room_id("A");
  known.mutable_room()->set_status(3);

  // room { room_id "A"; 99: varint; 50: bytes; status 3 } then at the top 7: fixed32, 8: fixed64,
  // and field 1 again with the wrong wire type (varint), which is unknown too.
  const std::string room = FromHex("0a 01 41  98 06 01  92 03 02 7a 7a  10 03");
  // A single length byte works because the room is 13 bytes long; from 128 on the length would
  // need a longer varint.
  std::string wire = FromHex("0a") + static_cast<char>(room.size()) + room;
  // The tags are 7*8+5 = 0x3d, 8*8+1 = 0x41 and 1*8+0 = 0x08, the last one a varint where a
  // sub-message belongs.
  wire += FromHex("3d 01 02 03 04  41 01 02 03 04 05 06 07 08  08 2a");

  KR::RESPONSEGetRoomInfo merged;
  std::istringstream in(wire);
  ASSERT_TRUE(Protocol::MergeFromStream(merged, in));
  EXPECT_TRUE(Protocol::Equals(merged, known)) << Protocol::ToString(merged);
  // Protobuf's own parser keeps unknown fields and writes them out again, so being equal to
  // `known` is not enough; the merge has to drop them.
  EXPECT_TRUE(merged.GetReflection()->GetUnknownFields(merged).empty());
  // Unknown fields are stored with the message they were found in, so the nested room needs its
  // own check.
  EXPECT_TRUE(merged.room().GetReflection()->GetUnknownFields(merged.room()).empty());
  EXPECT_EQ(Hex(merged.SerializeAsString()), Hex(known.SerializeAsString()));
}

}  // namespace
