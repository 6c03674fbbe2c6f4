/*
 * Looks up message types by name in one schema file and converts their messages between JSON and
 * wire bytes. Both conversions take the same path: NewMessage creates an empty message from the
 * name, one format is parsed into it, and the other is written out of it. Problems come back as a
 * CodecResult with ok false and a text in error, and standard exceptions are turned into the same
 * form.
 */
#include "protocol/ProtoJsonCodec.h"

#include <exception>

#include <google/protobuf/util/json_util.h>

#include "protocol/MessageOps.h"
#include "protocol/Messages.h"

namespace Vellora::KeyRush::Protocol {

namespace {

// Naming a generated type also keeps the generated code linked into every program using this.
const google::protobuf::FileDescriptor& Schema() {
  return *Vellora::server::protobuf::KR::Dataclass::GeneralRequest::descriptor()->file();
}

// Failures start from a fresh result, so output that was partly written before the error does not
// reach the caller.
CodecResult Failure(std::string error) {
  CodecResult result;
  result.error = std::move(error);
  return result;
}

CodecResult UnknownType(std::string_view name) {
  return Failure("unknown message type '" + std::string(name) + "' (not in " + Schema().name() + ")");
}

}  // namespace

std::vector<std::string> MessageTypeNames() {
  const auto& schema = Schema();
  std::vector<std::string> names;
  names.reserve(schema.message_type_count());
  for (int i = 0; i < schema.message_type_count(); ++i) names.push_back(schema.message_type(i)->name());
  return names;
}

const google::protobuf::Descriptor* FindMessageType(std::string_view name) {
  const auto& schema = Schema();
  const std::string prefix = schema.package() + ".";
  // The package prefix is optional: "velr_server_proto_kr_package.GeneralRequest" is cut down to
  // "GeneralRequest". A dot that remains after this means a nested type or another package, and
  // both are refused.
  if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
  if (name.empty() || name.find('.') != std::string_view::npos) return nullptr;
  // The descriptor belongs to protobuf's generated pool and lives as long as the program; callers
  // must not delete it.
  return schema.FindMessageTypeByName(std::string(name));
}

std::unique_ptr<google::protobuf::Message> NewMessage(std::string_view name) {
  const google::protobuf::Descriptor* type = FindMessageType(name);
  if (type == nullptr) return nullptr;
  // The prototype is the factory's shared default instance, so it is only used to create a new
  // message, which the caller owns.
  const google::protobuf::Message* prototype =
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
  if (prototype == nullptr) return nullptr;
  return std::unique_ptr<google::protobuf::Message>(prototype->New());
}

CodecResult EncodeFromJson(std::string_view typeName, std::string_view json) {
  try {
    auto message = NewMessage(typeName);
    if (!message) return UnknownType(typeName);
    // The piece points into the caller's text without copying it, so json needs no terminating
    // zero.
    const auto status = google::protobuf::util::JsonStringToMessage(
        google::protobuf::StringPiece(json.data(), json.size()), message.get());
    if (!status.ok()) return Failure("bad JSON for " + message->GetTypeName() + ": " + status.message().ToString());
    CodecResult result;
    if (!message->SerializeToString(&result.data)) return Failure("could not encode " + message->GetTypeName());
    // Set last, once the bytes are complete; until then the result counts as failed.
    result.ok = true;
    return result;
  } catch (const std::exception& e) {
    return Failure(std::string("encode failed: ") + e.what());
  }
}

CodecResult DecodeToJson(std::string_view typeName, std::string_view wire, bool pretty) {
  try {
    auto message = NewMessage(typeName);
    if (!message) return UnknownType(typeName);
    // The message is new, so merging amounts to a plain parse, and it also drops the unknown
    // fields before the JSON is written.
    if (!MergeFromBytes(*message, wire)) {
      return Failure("bad wire bytes for " + message->GetTypeName() + " (" + std::to_string(wire.size()) +
                     " bytes could not be parsed)");
    }
    google::protobuf::util::JsonPrintOptions options;
    // Without this the printer would write lowerCamelCase names instead of those in the schema.
    options.preserve_proto_field_names = true;
    options.add_whitespace = pretty;
    CodecResult result;
    const auto status = google::protobuf::util::MessageToJsonString(*message, &result.data, options);
    if (!status.ok()) return Failure("could not write JSON: " + status.message().ToString());
    result.ok = true;
    return result;
  } catch (const std::exception& e) {
    return Failure(std::string("decode failed: ") + e.what());
  }
}

}  // namespace Vellora::KeyRush::Protocol
