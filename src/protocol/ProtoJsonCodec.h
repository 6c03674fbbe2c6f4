#pragma once
// Converts battle messages between JSON and wire bytes by type name, so captures and peers can
// be checked by hand (the keyrush-proto tool) and by tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace Vellora::KeyRush::Protocol {

// The schema's top-level message types, short names in declaration order.
std::vector<std::string> MessageTypeNames();

// By short name ("GeneralRequest") or full name ("velr_server_proto_kr_package.GeneralRequest");
// null for a name the schema does not define.
const google::protobuf::Descriptor* FindMessageType(std::string_view name);
// A fresh message of that type, or null.
std::unique_ptr<google::protobuf::Message> NewMessage(std::string_view name);

struct CodecResult {
  bool ok = false;
  std::string data;   // wire bytes or JSON text
  std::string error;  // what went wrong, for the person reading it
};

// Proto3 JSON (schema or camelCase field names) to wire bytes. Unknown JSON keys are an error.
CodecResult EncodeFromJson(std::string_view typeName, std::string_view json);
// Wire bytes to JSON with the schema's field names; unknown fields are dropped.
CodecResult DecodeToJson(std::string_view typeName, std::string_view wire, bool pretty = true);

}  // namespace Vellora::KeyRush::Protocol
