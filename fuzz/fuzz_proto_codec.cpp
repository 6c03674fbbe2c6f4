// keyrush-proto's codec on bytes from a peer or a capture: the first byte picks the message type,
// the rest is read as wire bytes and as JSON. What decodes encodes again, and what encodes decodes.
#include <string>

#include <google/protobuf/stubs/logging.h>

#include "FuzzSupport.h"
#include "protocol/ProtoJsonCodec.h"

namespace Protocol = Vellora::KeyRush::Protocol;

// Bad UTF-8 in a string field is refused with a library log line per try; the result says enough.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::vector<std::string> types = Protocol::MessageTypeNames();
  const std::string& type = types[data[0] % types.size()];
  const std::string_view rest = fuzz::Text(data + 1, size - 1);

  const Protocol::CodecResult decoded = Protocol::DecodeToJson(type, rest, false);
  if (decoded.ok) fuzz::Check(Protocol::EncodeFromJson(type, decoded.data).ok);

  const Protocol::CodecResult encoded = Protocol::EncodeFromJson(type, rest);
  if (encoded.ok) fuzz::Check(Protocol::DecodeToJson(type, encoded.data).ok);
  return 0;
}
