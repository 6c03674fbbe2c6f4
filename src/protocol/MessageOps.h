#pragma once
// Value semantics for the battle messages that protobuf's C++ classes leave out: equality with a
// matching hash, a JSON text for logs, and merging from bytes that drops unknown fields.
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include <google/protobuf/message.h>

namespace Vellora::KeyRush::Protocol {

// Same type and the same value in every field; repeated fields in order, maps as maps, floats by
// value (0 equals -0, NaN equals NaN). Messages of different types are never equal.
bool Equals(const google::protobuf::Message& a, const google::protobuf::Message& b);

// Equal messages hash alike. Unknown fields do not take part.
std::size_t GetHashCode(const google::protobuf::Message& message);

// One-line JSON with the schema's field names; fields at their default are left out.
std::string ToString(const google::protobuf::Message& message);

// Merges the wire bytes into `message`: scalars that are set overwrite, sub-messages merge,
// repeated fields and map entries append, fields the schema does not know are dropped.
// On malformed bytes returns false and leaves `message` untouched.
bool MergeFromBytes(google::protobuf::Message& message, std::string_view bytes);
// Reads `input` to its end, then as MergeFromBytes.
bool MergeFromStream(google::protobuf::Message& message, std::istream& input);

// For unordered containers of one message type.
struct MessageHash {
  std::size_t operator()(const google::protobuf::Message& message) const { return GetHashCode(message); }
};
struct MessageEqual {
  bool operator()(const google::protobuf::Message& a, const google::protobuf::Message& b) const {
    return Equals(a, b);
  }
};

}  // namespace Vellora::KeyRush::Protocol
