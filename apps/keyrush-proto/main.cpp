// keyrush-proto: converts one battle message between JSON and wire bytes.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "keyrush/Version.h"
#include "protocol/ProtoJsonCodec.h"

namespace {

namespace Protocol = Vellora::KeyRush::Protocol;

// These values are the exit statuses promised in the usage text, so scripts may depend on them.
constexpr int kOk = 0;
constexpr int kBadInput = 1;
constexpr int kUsage = 2;

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: keyrush-proto encode TYPE < message.json > message.bin\n"
      "       keyrush-proto decode TYPE < message.bin > message.json\n"
      "       keyrush-proto types\n"
      "       keyrush-proto --version\n"
      "\n"
      "Converts one room battle message (velr_kr_transfer.proto) between proto3 JSON and wire\n"
      "bytes. TYPE is a message name such as GeneralEmitFromServer; 'types' lists them all.\n"
      "JSON keys may be the schema's field names or their camelCase forms; decode writes the\n"
      "schema's names and leaves out fields at their default. Unknown wire fields are dropped.\n"
      "\n"
      "exit status: 0 done, 1 input that does not convert, 2 bad command line\n",
      out);
}

// fread returns 0 both at the end of the input and on an error, so ferror decides which it was.
// Bytes are appended by count, which keeps zero bytes in wire data.
bool ReadAll(std::FILE* in, std::string& out) {
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) out.append(buffer, got);
  return std::ferror(in) == 0;
}

// fwrite may only fill the buffer, so the flush is what brings a full disk or a closed pipe to
// light before the exit status is chosen. Empty data counts as written.
bool WriteAll(std::string_view data) {
  return std::fwrite(data.data(), 1, data.size(), stdout) == data.size() && std::fflush(stdout) == 0;
}

// Hands the code back so that main can report and return in one statement.
int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "keyrush-proto: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away should give a write error, not kill us.
  std::signal(SIGPIPE, SIG_IGN);

  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h" || command == "help") {
    PrintUsage(stdout);
    return kOk;
  }
  if (command == "--version") {
    std::printf("keyrush-proto %s\n", Vellora::KeyRush::kVersion);
    return kOk;
  }
  if (command == "types" && argc == 2) {
    // Gathered into one string so that a single WriteAll check covers the whole list.
    std::string list;
    for (const std::string& name : Protocol::MessageTypeNames()) list += name + "\n";
    return WriteAll(list) ? kOk : Fail(kBadInput, std::string("cannot write output: ") + std::strerror(errno));
  }
  if ((command != "encode" && command != "decode") || argc != 3) {
    // Names the word only when it is no command at all. A known command with the wrong number of
    // arguments gets the usage text alone. A non-empty command also means argv[1] exists.
    if (!command.empty() && command != "encode" && command != "decode" && command != "types") {
      std::fprintf(stderr, "keyrush-proto: unknown command '%s'\n", argv[1]);
    }
    PrintUsage(stderr);
    return kUsage;
  }
  const std::string_view type = argv[2];
  // Checked before standard input is read, so a mistyped name ends with status 2 at once and does
  // not wait for input.
  if (Protocol::FindMessageType(type) == nullptr) {
    return Fail(kUsage, "unknown message type '" + std::string(type) + "' (see keyrush-proto types)");
  }

  std::string input;
  if (!ReadAll(stdin, input)) return Fail(kBadInput, std::string("cannot read input: ") + std::strerror(errno));

  Protocol::CodecResult result =
      command == "encode" ? Protocol::EncodeFromJson(type, input) : Protocol::DecodeToJson(type, input);
  if (!result.ok) return Fail(kBadInput, result.error);
  // Only JSON text gets a closing line break. Added to encoded output, that byte would become part
  // of the message.
  if (command == "decode" && (result.data.empty() || result.data.back() != '\n')) result.data += '\n';
  if (!WriteAll(result.data)) return Fail(kBadInput, std::string("cannot write output: ") + std::strerror(errno));
  return kOk;
}
