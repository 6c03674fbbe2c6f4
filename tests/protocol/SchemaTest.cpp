// The schema is the wire contract with the C# peer: every message, field number and type is
// pinned here, written out independently of the .proto file.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include "ProtocolTestUtil.h"
#include "protocol/ProtoJsonCodec.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
namespace Protocol = Vellora::KeyRush::Protocol;

// Renders the compiled schema as text and compares it with a table written by hand. TypeOf names
// the type of one field, Layout joins the fields of a message in number order, and the first test
// matches the results against kExpected once the lists of message names agree. The remaining tests
// pin what that text can't show: the file's identity and enum values, the declaration order, and
// which names the type lookup accepts.
std::string TypeOf(const FieldDescriptor& field) {
  // Must come before the repeated check: a map field also counts as repeated, with a generated
  // entry message as its type, so notes would otherwise read "repeated NotesEntry".
  if (field.is_map()) {
    // Key and value are ordinary fields of the entry message, so one more call each names them;
    // notes gives "map<string,int32>".
    return "map<" + TypeOf(*field.message_type()->map_key()) + "," + TypeOf(*field.message_type()->map_value()) + ">";
  }
  std::string type = field.is_repeated() ? "repeated " : "";
  // name() leaves out the package, which is why the table can say "DataRoomInfor" and not the full
  // name.
  if (field.type() == FieldDescriptor::TYPE_MESSAGE) return type + field.message_type()->name();
  if (field.type() == FieldDescriptor::TYPE_ENUM) return type + field.enum_type()->name();
  // For scalars type_name() is the schema keyword, such as "int32" or "string".
  return type + field.type_name();
}

// "a=1 int32; b=2 string" in field number order.
std::string Layout(const Descriptor& message) {
  // Keyed by number because field(i) follows declaration order, which differs in GeneralRequest:
  // 14 and 15 are declared before 12 and 13.
  std::map<int, std::string> byNumber;
  for (int i = 0; i < message.field_count(); ++i) {
    const FieldDescriptor& field = *message.field(i);
    byNumber[field.number()] = field.name() + "=" + std::to_string(field.number()) + " " + TypeOf(field);
  }
  std::string text;
  // The separator goes before each entry but the first, so a message without fields gives "", as
  // the table has for REQUESTPing.
  for (const auto& [number, entry] : byNumber) text += (text.empty() ? "" : "; ") + entry;
  return text;
}

// Shared by three requests, of which REQUESTJoinRoomInvite adds fields 6 and 7. It has to stay
// above kExpected, which copies it during initialization; variables at namespace scope in one file
// are initialized in the order of their definitions.
const std::string kStats = "wins=1 int32; loses=2 int32; battleRating=3 int32; numberDiamond=4 int32; level=5 int32";

// Names are compared letter for letter, and the JSON keys come from them too, so spellings such as
// list_avaible_song have to match the schema exactly. Numbers need not be contiguous: in the
// announcements room_id is 10, with unused numbers before it. A change to the schema needs the
// matching change here.
const std::map<std::string, std::string> kExpected = {
    {"DataSongInfor", "songName=1 string"},
    {"DataPlayerInfor",
     "sid=1 string; user_id=2 string; user_name=3 string; level=4 int32; crown=5 int32; coff_exp=6 float; "
     "token=7 string; is_vip=8 bool; list_song=9 repeated int32; version_client=10 int32; perfect=11 int32; "
     "good=12 int32; bad=13 int32; score=14 int32; version=15 int32; game_status=16 int32; need_sync=17 bool; "
     "last_update=18 int64; room_id=19 string; star=20 int32; exp=21 int32; id=22 string; name=23 string; "
     "is_ready=24 bool; auto_bot=25 bool; wins=26 int32; loses=27 int32; battleRating=28 int32; "
     "numberDiamond=29 int32"},
    {"DataSyncContent",
     "time=1 int32; data=2 int32; game_status=3 int32; perfect=4 int32; good=5 int32; bad=6 int32; "
     "score=7 int32; combo=8 int32; streak=9 int32; star=10 int32; notes=11 map<string,int32>; status=12 int32"},
    {"DataRoomInfor",
     "room_id=1 string; status=2 int32; owner_room_id=3 string; list_player_view=4 repeated DataPlayerInfor; "
     "time_auto_start=5 int32; song_id=6 int32; song_theme=7 int32; song_type=8 int32; song_speed=9 int32; "
     "list_avaible_song=10 repeated int32; room_name=11 string; last_update=12 int64; owner_id=13 string; "
     "max=14 int32; count=15 int32; room_type=16 int32; num_mem_ready=17 int32"},
    {"DataChat", "type_chat=1 ChatType; content=2 string"},

    {"REQUESTLogin", "user_id=1 string; user_name=2 string; version_client=3 int64"},
    {"REQUESTPlayerJoinRoom", kStats},
    {"REQUESTPlayerLeaveRoom", ""},
    {"REQUESTPlayerReadySyncToPlay", "total_node=1 int32"},
    {"REQUESTChangeRoomToGameplay", ""},
    {"REQUESTBroadcastBehavior", "sync_data=1 DataSyncContent"},
    {"REQUESTChatInRoom", "content=1 string"},
    {"REQUESTPing", ""},
    {"REQUESTPlayerJoinReplay", "room_replay_id=1 string"},
    {"REQUESTGetRoomInfo", "room_id=1 string"},
    {"REQUESTCreateRoomInvite", kStats},
    {"REQUESTJoinRoomInvite", kStats + "; invited_code=6 string; is_owner_replay=7 bool"},

    {"RESPONSELogin", "sid=1 string; user_id=2 string; user_name=3 string"},
    {"RESPONSEPlayerJoinRoom", "room=1 DataRoomInfor"},
    {"RESPONSEPlayerJoinReplay", "room=1 DataRoomInfor"},
    {"RESPONSEGetRoomInfo", "room=1 DataRoomInfor"},
    {"RESPONSEJoinRoomInvite", "room=1 DataRoomInfor"},
    {"RESPONSECreateRoomInvite", "room=1 DataRoomInfor; invited_code=2 string"},
    {"RESPONSEPlayerLeaveRoom", ""},
    {"RESPONSEPlayerReadySyncToPlay", ""},
    {"RESPONSEChangeRoomToGameplay", ""},
    {"RESPONSEBroadcastBehavior", ""},
    {"RESPONSEChatInRoom", ""},
    {"RESPONSEPing", ""},

    {"ANNOUCERoomJoinStatus", "extra=1 string; room=2 DataRoomInfor; type=3 int32; room_id=10 string"},
    {"ANNOUCERoomMoveToGameplay", "extra=1 string; room=2 DataRoomInfor; room_id=10 string"},
    {"ANNOUCERoomSyncStatus",
     "extra=1 string; room=2 DataRoomInfor; result_code=3 int32; time_server=4 int64; room_id=10 string"},
    {"ANNOUCERoomErrorToPlay", "extra=1 string; result_code=2 int32; room_id=10 string"},
    {"ANNOUCERoomReadyToPlay",
     "extra=1 string; room=2 DataRoomInfor; result_code=3 int32; time_server=4 int64; room_id=10 string"},
    {"ANNOUCERoomFinish", "extra=1 string; room=2 DataRoomInfor; result_code=3 int32; room_id=10 string"},
    {"ANNOUCESyncBehaviorToRoom",
     "result_code=1 int32; time_server=2 int64; new_sync_data=3 repeated DataPlayerInfor; room_id=10 string"},
    {"ANNOUCERoomChat", "result_code=1 int32; user_chat_sid=2 string; content=3 string; room_id=10 string"},
    {"ANNOUCEKickout", "result_code=1 int32; extra=2 string; room_id=10 string"},

    {"GeneralRequest",
     "type=1 int32; rq_login=2 REQUESTLogin; rq_player_join_room=3 REQUESTPlayerJoinRoom; "
     "rq_player_leave_room=4 REQUESTPlayerLeaveRoom; rq_pla_rd_sync_to_play=5 REQUESTPlayerReadySyncToPlay; "
     "rq_change_room_to_play=6 REQUESTChangeRoomToGameplay; rq_broadcast_behavior=7 REQUESTBroadcastBehavior; "
     "rq_chat_in_room=8 REQUESTChatInRoom; rq_ping=9 REQUESTPing; rq_join_replay=10 REQUESTPlayerJoinReplay; "
     "rq_get_room_info=11 REQUESTGetRoomInfo; is_master=12 bool; is_maintain=13 bool; "
     "rq_create_room_invite=14 REQUESTCreateRoomInvite; rq_join_room_invite=15 REQUESTJoinRoomInvite"},
    {"GeneralResponse",
     "result_code=1 int32; time_server=2 int64; extra=3 string; rs_login=4 RESPONSELogin; "
     "rs_player_join_room=5 RESPONSEPlayerJoinRoom; rs_player_leave_room=6 RESPONSEPlayerLeaveRoom; "
     "rs_pla_rd_sync_to_play=7 RESPONSEPlayerReadySyncToPlay; rs_change_room_to_play=8 RESPONSEChangeRoomToGameplay; "
     "rs_broadcast_behavior=9 RESPONSEBroadcastBehavior; rs_chat_in_room=10 RESPONSEChatInRoom; "
     "rs_ping=11 RESPONSEPing; rs_join_replay=12 RESPONSEPlayerJoinReplay; rs_get_room_info=13 RESPONSEGetRoomInfo; "
     "rs_create_room_invite=14 RESPONSECreateRoomInvite; rs_join_room_invite=15 RESPONSEJoinRoomInvite"},
    {"GeneralEmitFromServer",
     "an_room_join_status=1 ANNOUCERoomJoinStatus; an_room_move_to_gplay=2 ANNOUCERoomMoveToGameplay; "
     "an_room_sync_status=3 ANNOUCERoomSyncStatus; an_room_error_to_play=4 ANNOUCERoomErrorToPlay; "
     "an_room_ready_to_play=5 ANNOUCERoomReadyToPlay; an_room_finish=6 ANNOUCERoomFinish; "
     "an_sync_behavior_room=7 ANNOUCESyncBehaviorToRoom; an_sync_room_chat=8 ANNOUCERoomChat; an_kickout=9 ANNOUCEKickout"},
};

TEST(Schema, EveryMessageHasTheAgreedFieldsNumbersAndTypes) {
  std::vector<std::string> expectedNames;
  // Walking a std::map yields the keys already sorted, so this list needs no sort of its own.
  for (const auto& [name, layout] : kExpected) expectedNames.push_back(name);
  std::vector<std::string> names = Protocol::MessageTypeNames();
  // The order in which MessageTypeNames lists the types is not part of this check, so it is sorted
  // to line up with the keys.
  std::sort(names.begin(), names.end());
  // Comparing the whole lists also catches a message that was added to the schema but not to the
  // table, which the loop below would not notice.
  EXPECT_EQ(names, expectedNames);

  for (const auto& [name, layout] : kExpected) {
    const Descriptor* message = Protocol::FindMessageType(name);
    // Has to be fatal, because the next line dereferences the pointer. The layout check after it
    // is not, so one run reports all the messages that differ.
    ASSERT_NE(message, nullptr) << name;
    EXPECT_EQ(Layout(*message), layout) << name;
  }
}

TEST(Schema, FileIdentityMatchesThePeer) {
  // Any generated message leads to the file descriptor; GeneralRequest serves only as a way in.
  const google::protobuf::FileDescriptor& file = *protocol_test::KR::GeneralRequest::descriptor()->file();
  // The name under which the file was compiled, relative to the import root. A different directory
  // prefix would change it even with the same contents.
  EXPECT_EQ(file.name(), "velr_kr_transfer.proto");
  EXPECT_EQ(file.package(), "velr_server_proto_kr_package");
  EXPECT_EQ(file.syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO3);
  // The option decides the namespace of the generated C# classes and has no effect on the wire.
  EXPECT_EQ(file.options().csharp_namespace(), "Vellora.server.protobuf.KR.Dataclass");

  const google::protobuf::EnumDescriptor* chat = file.FindEnumTypeByName("ChatType");
  // Fatal, since the lines below use the pointer.
  ASSERT_NE(chat, nullptr);
  ASSERT_EQ(chat->value_count(), 2);
  // Proto3 requires the first enum value to be zero and uses it as the default, so a chat of type
  // CHAT_STRING is sent without its type field.
  EXPECT_EQ(chat->FindValueByName("CHAT_STRING")->number(), 0);
  EXPECT_EQ(chat->FindValueByName("CHAT_EMOTION")->number(), 1);
}

TEST(Schema, GeneralRequestDeclaresTheInviteRequestsBeforeTheFlags) {
  // The peer's generated code follows declaration order; only the wire is sorted by number.
  const Descriptor& request = *protocol_test::KR::GeneralRequest::descriptor();
  std::vector<int> declared;
  for (int i = 0; i < request.field_count(); ++i) declared.push_back(request.field(i)->number());
  // The invite requests 14 and 15 sit between 11 and 12. Sorting the declarations by number would
  // leave the wire bytes and the layout test unchanged, and only this check would fail.
  EXPECT_EQ(declared, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 12, 13}));
}

TEST(Schema, TypeLookupTakesShortAndFullNamesOnly) {
  // Compares pointers, not contents: a generated type has a single descriptor, so the lookup must
  // return that very object and not an equal description from elsewhere.
  EXPECT_EQ(Protocol::FindMessageType("GeneralRequest"), protocol_test::KR::GeneralRequest::descriptor());
  EXPECT_EQ(Protocol::FindMessageType("velr_server_proto_kr_package.GeneralRequest"),
            protocol_test::KR::GeneralRequest::descriptor());
  // Each name misses in its own way: empty, unknown, wrong case, wrong package, a generated map
  // entry type, the package prefix with nothing after it, and a message from a different package.
  for (const char* name : {"", "Nope", "generalrequest", "other.GeneralRequest", "DataSyncContent.NotesEntry",
                           "velr_server_proto_kr_package.", "google.protobuf.Any"}) {
    EXPECT_EQ(Protocol::FindMessageType(name), nullptr) << name;
    // NewMessage must report an unknown name with null as well, so callers can test the result in
    // the same way as for the lookup.
    EXPECT_EQ(Protocol::NewMessage(name), nullptr) << name;
  }
}

}  // namespace
