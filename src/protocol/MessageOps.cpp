/*
 * Compares, hashes, prints and merges protobuf messages through descriptors and reflection, so one
 * set of functions serves every generated type. Hashing is recursive: GetHashCode walks the fields
 * that carry a value, HashValue hashes one value, and a sub-message goes back into GetHashCode.
 * Whatever Equals treats as the same has to hash the same, so a change to the comparator needs a
 * matching change in the hash helpers. Merging from a stream only gathers the bytes and hands them
 * to MergeFromBytes, which works on a copy and swaps it in on success.
 */
#include "protocol/MessageOps.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/util/field_comparator.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/message_differencer.h>

namespace Vellora::KeyRush::Protocol {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Folds one value into a running hash. The result depends on order, because the seed is shifted
// and the value is not, so folding 1 then 2 generally differs from 2 then 1. That suits lists; map
// entries must not go through here one by one.
std::size_t Mix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <typename F>
std::size_t HashFloat(F value) {
  // Values the comparison treats as equal must hash alike.
  if (value == 0) return 0;
  // NaN has many bit patterns, which a plain hash could tell apart, while Equals counts NaN as
  // equal to NaN. One fixed result covers them all.
  if (std::isnan(value)) return 1;
  return std::hash<F>{}(value);
}

// One value of `field`: the singular value for index < 0, else the repeated element.
std::size_t HashValue(const Message& message, const Reflection& r, const FieldDescriptor* field, int index) {
  // Reflection has separate getters for singular and repeated fields, and calling the wrong kind
  // is a fatal error, so the sign of the index must agree with field->is_repeated().
  const bool one = index < 0;
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return std::hash<int32_t>{}(one ? r.GetInt32(message, field) : r.GetRepeatedInt32(message, field, index));
    case FieldDescriptor::CPPTYPE_INT64:
      return std::hash<int64_t>{}(one ? r.GetInt64(message, field) : r.GetRepeatedInt64(message, field, index));
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::hash<uint32_t>{}(one ? r.GetUInt32(message, field)
                                       : r.GetRepeatedUInt32(message, field, index));
    case FieldDescriptor::CPPTYPE_UINT64:
      return std::hash<uint64_t>{}(one ? r.GetUInt64(message, field)
                                       : r.GetRepeatedUInt64(message, field, index));
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return HashFloat(one ? r.GetDouble(message, field) : r.GetRepeatedDouble(message, field, index));
    case FieldDescriptor::CPPTYPE_FLOAT:
      return HashFloat(one ? r.GetFloat(message, field) : r.GetRepeatedFloat(message, field, index));
    case FieldDescriptor::CPPTYPE_BOOL:
      return std::hash<bool>{}(one ? r.GetBool(message, field) : r.GetRepeatedBool(message, field, index));
    case FieldDescriptor::CPPTYPE_ENUM:
      return std::hash<int>{}(one ? r.GetEnumValue(message, field)
                                  : r.GetRepeatedEnumValue(message, field, index));
    case FieldDescriptor::CPPTYPE_STRING: {
      // The reference getters may return a reference into scratch when the field is not stored as
      // a plain std::string, so scratch has to live until the hash is taken.
      std::string scratch;
      const std::string& text = one ? r.GetStringReference(message, field, &scratch)
                                    : r.GetRepeatedStringReference(message, field, index, &scratch);
      return std::hash<std::string>{}(text);
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
      // A map entry arrives here too: it is a message with a key and a value field, so both take
      // part in its hash.
      return GetHashCode(one ? r.GetMessage(message, field) : r.GetRepeatedMessage(message, field, index));
  }
  return 0;
}

}  // namespace

bool Equals(const Message& a, const Message& b) {
  // MessageDifferencer treats differing descriptors as a usage error, so mismatched types are
  // answered here first.
  if (a.GetDescriptor() != b.GetDescriptor()) return false;
  google::protobuf::util::DefaultFieldComparator comparator;
  comparator.set_treat_nan_as_equal(true);  // so that a message equals itself
  google::protobuf::util::MessageDifferencer differencer;
  differencer.set_field_comparator(&comparator);
  return differencer.Compare(a, b);
}

std::size_t GetHashCode(const Message& message) {
  const Reflection* reflection = message.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  reflection->ListFields(message, &fields);  // the fields that carry a value, by number
  // Seeding with the type name lets empty messages of different types get different hashes.
  std::size_t hash = std::hash<std::string>{}(message.GetDescriptor()->full_name());
  for (const FieldDescriptor* field : fields) {
    // The field number goes in first, so the same value held in two different fields leads to
    // different hashes.
    std::size_t fieldHash = std::hash<int>{}(field->number());
    if (!field->is_repeated()) {
      fieldHash = Mix(fieldHash, HashValue(message, *reflection, field, -1));
    } else {
      const int size = reflection->FieldSize(message, field);
      // Entry hashes of a map are summed, since a sum is the same in whatever order the entries
      // are visited. The total is then folded in once, after the loop.
      std::size_t entries = 0;
      for (int i = 0; i < size; ++i) {
        const std::size_t value = HashValue(message, *reflection, field, i);
        // A map's entries have no order; a list's elements do.
        if (field->is_map()) entries += value;
        else fieldHash = Mix(fieldHash, value);
      }
      if (field->is_map()) fieldHash = Mix(fieldHash, entries);
    }
    hash = Mix(hash, fieldHash);
  }
  return hash;
}

std::string ToString(const Message& message) {
  google::protobuf::util::JsonPrintOptions options;
  options.preserve_proto_field_names = true;
  std::string json;
  const auto status = google::protobuf::util::MessageToJsonString(message, &json, options);
  // A failed conversion still yields a readable text, so a caller that logs the result needs no
  // error path.
  if (!status.ok()) return "<" + message.GetTypeName() + " not printable: " + status.message().ToString() + ">";
  return json;
}

bool MergeFromBytes(Message& message, std::string_view bytes) {
  // CodedInputStream takes its size as an int; a larger buffer would not survive the cast below.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  // Merged into a copy first, so that bytes failing half-way leave `message` as it was.
  std::unique_ptr<Message> merged(message.New());
  merged->CopyFrom(message);
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               static_cast<int>(bytes.size()));
  // Parsing can stop early and still report success, for example at a stray end-group tag.
  // ConsumedEntireMessage makes sure that the parse ended at the real end of the input.
  if (!merged->MergeFromCodedStream(&input) || !input.ConsumedEntireMessage()) return false;
  merged->DiscardUnknownFields();
  // Both messages have the same type, as Swap requires, because merged came from message.New().
  // The old contents leave with merged.
  message.GetReflection()->Swap(&message, merged.get());
  return true;
}

bool MergeFromStream(Message& message, std::istream& input) {
  try {
    // The whole stream is held in memory before parsing. An empty stream gives empty bytes, which
    // merge nothing and count as success.
    const std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    if (input.bad()) return false;
    return MergeFromBytes(message, bytes);
  } catch (const std::exception&) {  // a stream set to throw, or no memory for the bytes
    return false;
  }
}

}  // namespace Vellora::KeyRush::Protocol
