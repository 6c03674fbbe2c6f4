// The JSON <-> wire codec, and the keyrush-proto program end to end, checked against protoc.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "ProtocolTestUtil.h"
#include "protocol/MessageOps.h"
#include "protocol/ProtoJsonCodec.h"

#ifndef KEYRUSH_PROTOC
// Runs the built keyrush-proto program through the shell and compares its stdout, stderr and exit
// code with the shared test messages and with protoc's reading; the ProtoJsonCodec tests at the
// end call the codec in-process. RunTool puts the quoted program path before the arguments and
// passes on to RunCommand, which gives each call its own temporary directory for the three
// streams. The outputs are read back whole, so binary and text are checked alike. Without a build
// setting, protoc is looked up on the shell's PATH.
#define KEYRUSH_PROTOC "protoc"
#endif

namespace {

namespace fs = std::filesystem;
namespace KR = protocol_test::KR;
namespace Protocol = Vellora::KeyRush::Protocol;

// KEYRUSH_BINARY_DIR and KEYRUSH_SOURCE_DIR have no fallback here, so the build has to define both
// as string literals.
const std::string kTool = std::string(KEYRUSH_BINARY_DIR) + "/bin/keyrush-proto";
const std::string kSchemaDir = std::string(KEYRUSH_SOURCE_DIR) + "/src/protocol";

// How a user would write the two-player announcement by hand.
const char* kTwoPlayerJson = R"({
  "an_sync_behavior_room": {
    "result_code": 1, "time_server": "1700000000123", "room_id": "room-7",
    "new_sync_data": [
      {"sid": "s1", "user_name": "Ana", "score": 1200, "perfect": 10, "coff_exp": 1.5,
       "list_song": [3, 5], "is_ready": true},
      {"sid": "s2", "userName": "Bo", "score": 900, "bad": 1, "autoBot": true, "last_update": -42}
    ]
  }
})";

struct Finished {
  // Also keeps -1 when std::system could not create the child process.
  int exit = -1;  // -1: killed by a signal
  std::string out;
  std::string err;
};

// Binary mode keeps wire bytes as they are. A file that can't be opened gives an empty string, not
// an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `command` through the shell with `input` on stdin.
Finished RunCommand(const std::string& command, const std::string& input) {
  // The process id keeps parallel test processes apart and the counter keeps calls within one
  // process apart, for example "-4321-0" and then "-4321-1".
  static std::atomic<int> counter{0};
  const fs::path dir = fs::temp_directory_path() /
                       ("keyrush-proto-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  // The unnamed stream dies at the end of this statement, which flushes and closes the file before
  // the shell opens it.
  std::ofstream(dir / "in", std::ios::binary) << input;
  // The redirections are appended to the command text, so `command` has to be one simple command
  // for all three to apply to it.
  const std::string line = command + " < '" + (dir / "in").string() + "' > '" + (dir / "out").string() +
                           "' 2> '" + (dir / "err").string() + "'";
  // The result is a wait status, not an exit code, so it has to go through the W... macros before
  // it can be compared with 0, 1 or 2.
  const int status = std::system(line.c_str());
  Finished run;
  if (status != -1 && WIFEXITED(status)) run.exit = WEXITSTATUS(status);
  run.out = ReadFile(dir / "out");
  run.err = ReadFile(dir / "err");
  fs::remove_all(dir);
  return run;
}

// EXPECT and not ASSERT, because gtest's fatal checks need a function returning void. `args` is
// left unquoted so that the shell splits it: "encode GeneralRequest" becomes two arguments and ""
// becomes none.
Finished RunTool(const std::string& args, const std::string& input) {
  EXPECT_TRUE(fs::exists(kTool)) << kTool << " is not built; build the keyrush-proto target";
  return RunCommand("'" + kTool + "' " + args, input);
}

// The JSON mixes user_name with userName and gives one int64 as a quoted string, the other as a
// bare number; it must still yield the bytes that the setters in TwoPlayerSync yield.
TEST(KeyrushProto, EncodedBytesDecodeWithProtocToTheSameValues) {
  const KR::GeneralEmitFromServer expected = protocol_test::TwoPlayerSync();

  const Finished encoded = RunTool("encode GeneralEmitFromServer", kTwoPlayerJson);
  ASSERT_EQ(encoded.exit, 0) << encoded.err;
  // Comparing bytes is fair because no map is involved; the entry order of a map is not fixed in
  // serialized output.
  EXPECT_EQ(protocol_test::Hex(encoded.out), protocol_test::Hex(expected.SerializeAsString()));

  // protoc reads the binary message on stdin and prints text format, so the tool's output is
  // judged without its own decoder.
  const Finished decoded = RunCommand(std::string("'") + KEYRUSH_PROTOC + "' -I '" + kSchemaDir +
                                     "' --decode=velr_server_proto_kr_package.GeneralEmitFromServer "
                                     "velr_kr_transfer.proto",
                                 encoded.out);
  ASSERT_EQ(decoded.exit, 0) << decoded.err;
  KR::GeneralEmitFromServer fromProtoc;
  // Parsing the text back makes the check independent of how protoc lays out its output.
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(decoded.out, &fromProtoc)) << decoded.out;
  EXPECT_TRUE(Protocol::Equals(fromProtoc, expected)) << decoded.out;
  EXPECT_EQ(fromProtoc.an_sync_behavior_room().new_sync_data_size(), 2);
}

TEST(KeyrushProto, DecodeThenEncodeGivesBackTheSameBytes) {
  const std::string wire = protocol_test::TwoPlayerSync().SerializeAsString();
  const Finished decoded = RunTool("decode GeneralEmitFromServer", wire);
  ASSERT_EQ(decoded.exit, 0) << decoded.err;
  EXPECT_NE(decoded.out.find("\"user_name\": \"Bo\""), std::string::npos) << decoded.out;
  // Proto3 JSON writes 64-bit integers as strings, since readers that keep numbers as doubles are
  // exact only up to 2^53.
  EXPECT_NE(decoded.out.find("\"last_update\": \"-42\""), std::string::npos) << decoded.out;

  // Uses the full type name where the decode step used the short one; both must reach the same
  // type.
  const Finished encoded = RunTool("encode velr_server_proto_kr_package.GeneralEmitFromServer", decoded.out);
  ASSERT_EQ(encoded.exit, 0) << encoded.err;
  EXPECT_EQ(protocol_test::Hex(encoded.out), protocol_test::Hex(wire));
}

// Zero bytes are a valid proto3 message with all fields at their defaults, so this is a success
// and not bad input.
TEST(KeyrushProto, EmptyInputDecodesToAnEmptyObject) {
  const Finished decoded = RunTool("decode GeneralRequest", "");
  EXPECT_EQ(decoded.exit, 0) << decoded.err;
  EXPECT_EQ(decoded.out, "{}\n");
}

struct ToolError {
  const char* args;
  std::string input;
  // 2 stands for a wrong command line (usage, command or type name), 1 for input that does not
  // parse as the named type.
  int exit;
  // Searched for as a substring of stderr, so a row needs to give only the part of the message
  // that matters.
  const char* says;
};

TEST(KeyrushProto, BadInputIsReportedWithAnExitCode) {
  // In the third row both bytes have the continuation bit set, so the first tag never ends. In the
  // fourth, 0x22 is field 4 with a length (4*8+2) and promises 9 bytes, but 2 follow. 3000000000
  // is above the int32 maximum of 2147483647.
  const ToolError cases[] = {
      {"encode Nope", "{}", 2, "unknown message type 'Nope'"},
      {"decode DataSyncContent.NotesEntry", "", 2, "unknown message type"},
      {"decode GeneralRequest", "\xff\xff", 1, "bad wire bytes for velr_server_proto_kr_package.GeneralRequest"},
      {"decode DataRoomInfor", std::string("\x22\x09\x0a\x02", 4), 1, "bad wire bytes"},
      {"encode GeneralRequest", R"({"bogus": 1})", 1, "bogus"},
      {"encode GeneralRequest", "{", 1, "bad JSON"},
      {"encode GeneralRequest", "", 1, "bad JSON"},
      {"encode DataPlayerInfor", R"({"level": "high"})", 1, "bad JSON"},
      {"encode DataPlayerInfor", R"({"level": 3000000000})", 1, "bad JSON"},
      {"", "", 2, "usage: keyrush-proto"},
      {"encode", "", 2, "usage: keyrush-proto"},
      {"decode GeneralRequest extra", "", 2, "usage: keyrush-proto"},
      {"frob GeneralRequest", "", 2, "unknown command 'frob'"},
  };
  for (const ToolError& error : cases) {
    SCOPED_TRACE(error.args);
    const Finished run = RunTool(error.args, error.input);
    EXPECT_EQ(run.exit, error.exit) << run.err;
    EXPECT_NE(run.err.find(error.says), std::string::npos) << run.err;
    // A failed run must write nothing to stdout, so a caller piping it onward gets no partial
    // message.
    EXPECT_EQ(run.out, "");
  }
}

TEST(KeyrushProto, HelpAndTypeList) {
  // Requested help goes to stdout with exit code 0, unlike the usage text for a wrong call, which
  // goes to stderr with 2.
  const Finished help = RunTool("--help", "");
  EXPECT_EQ(help.exit, 0);
  EXPECT_NE(help.out.find("usage: keyrush-proto encode TYPE"), std::string::npos) << help.out;

  const Finished types = RunTool("types", "");
  EXPECT_EQ(types.exit, 0);
  std::string expected;
  for (const std::string& name : Protocol::MessageTypeNames()) expected += name + "\n";
  EXPECT_EQ(types.out, expected);
  // The newlines on both sides force a match on a whole line, not on part of a longer name.
  EXPECT_NE(types.out.find("\nGeneralEmitFromServer\n"), std::string::npos);
}

TEST(ProtoJsonCodec, TakesSchemaOrCamelCaseNamesAndWritesSchemaNames) {
  const Protocol::CodecResult snake = Protocol::EncodeFromJson("DataPlayerInfor", R"({"user_name":"Ana","auto_bot":true})");
  const Protocol::CodecResult camel = Protocol::EncodeFromJson("DataPlayerInfor", R"({"userName":"Ana","autoBot":true})");
  ASSERT_TRUE(snake.ok) << snake.error;
  ASSERT_TRUE(camel.ok) << camel.error;
  EXPECT_EQ(snake.data, camel.data);

  // With false as the last argument the JSON comes on one line without spaces, as the expected
  // text shows.
  const Protocol::CodecResult json = Protocol::DecodeToJson("DataPlayerInfor", camel.data, false);
  ASSERT_TRUE(json.ok) << json.error;
  EXPECT_EQ(json.data, R"({"user_name":"Ana","auto_bot":true})");
}

TEST(ProtoJsonCodec, DamagedBytesNeverBreakTheDecoder) {
  // Every truncation and many single-byte changes of a real message: each either decodes or is
  // refused with a reason.
  KR::GeneralResponse response;
  response.set_result_code(3);
  response.mutable_rs_join_room_invite()->mutable_room()->set_room_id("A");
  *response.mutable_rs_join_room_invite()->mutable_room()->add_list_player_view() =
      protocol_test::TwoPlayerSync().an_sync_behavior_room().new_sync_data(0);
  const std::string wire = response.SerializeAsString();

  // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
  std::mt19937 random(8);
  int refused = 0;
  for (int i = 0; i < 2000; ++i) {
    // While i is below the wire size, the input is the first i bytes, starting with none at all;
    // from then on it is the whole message.
    std::string damaged = wire.substr(0, i < static_cast<int>(wire.size()) ? i : wire.size());
    // Reached only with the full message, so the size in the modulo is not zero.
    if (i >= static_cast<int>(wire.size())) damaged[random() % damaged.size()] = static_cast<char>(random());
    const Protocol::CodecResult result = Protocol::DecodeToJson("GeneralResponse", damaged);
    if (!result.ok) {
      ++refused;
      EXPECT_FALSE(result.error.empty());
    }
  }
  // Guards against a decoder that accepts everything, which would pass the loop unnoticed.
  EXPECT_GT(refused, 0);
}

}  // namespace
