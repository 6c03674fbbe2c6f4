#pragma once
// Reading numbers out of stored and downloaded JSON without undefined conversions. A number that
// does not fit its field (1e10 diamonds in a 32-bit field, 1e39 in a float) is a damaged field:
// the field keeps its default and a warning names the file and the field. Records declare their
// JSON form with KEYRUSH_JSON_RECORD in place of nlohmann's macro to get this for every field.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// Names the file being read for the warnings of the reads inside its lifetime (one thread).
class JsonReadingFile {
 public:
  explicit JsonReadingFile(std::string name);
  ~JsonReadingFile();
  JsonReadingFile(const JsonReadingFile&) = delete;
  JsonReadingFile& operator=(const JsonReadingFile&) = delete;
  // The innermost file being read, or "a stored file" outside any.
  static const std::string& Current();

 private:
  std::string previous_;
};

void WarnOutOfRangeField(const char* field, const std::string& value);

// Whether `v` (a JSON number) fits T; then `out` receives it, truncated toward zero for an
// integer field as the conversion always did.
template <class T, class J>
bool NumberFits(const J& v, T& out) {
  static_assert(std::is_arithmetic_v<T>);
  if (v.is_number_unsigned()) {
    const uint64_t n = v.template get<uint64_t>();
    if constexpr (std::is_integral_v<T>) {
      if (n > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
    }
    out = static_cast<T>(n);
    return true;
  }
  if (v.is_number_integer()) {
    const int64_t n = v.template get<int64_t>();
    if constexpr (std::is_integral_v<T>) {
      if constexpr (std::is_signed_v<T>) {
        if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return false;
      } else {
        if (n < 0 || static_cast<uint64_t>(n) > std::numeric_limits<T>::max()) return false;
      }
    }
    out = static_cast<T>(n);
    return true;
  }
  const double d = v.template get<double>();
  if (!std::isfinite(d)) return false;
  if constexpr (std::is_integral_v<T>) {
    // Compared in double: T's max may not be a double, but max + 1 is a power of two that is.
    const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double below = std::is_signed_v<T> ? -above : 0.0;
    const double t = std::trunc(d);
    if (!(t >= below && t < above)) return false;
  } else if constexpr (sizeof(T) < sizeof(double)) {
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) return false;
  }
  out = static_cast<T>(d);
  return true;
}

// Reads member `key` of object `j` into `out`. Absent or null: `out` stays. A number out of
// range: `out` stays, with a warning. Any other type that does not fit throws as get_to does.
template <class J, class T>
void ReadJsonField(const J& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    if (it->is_number()) {
      if (!NumberFits(*it, out)) WarnOutOfRangeField(key, it->dump());
      return;
    }
    it->get_to(out);
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw = static_cast<std::underlying_type_t<T>>(out);
    ReadJsonField(j, key, raw);
    out = static_cast<T>(raw);
  } else if constexpr (requires { typename T::value_type; requires std::is_same_v<T, std::vector<typename T::value_type>>; }) {
    using V = typename T::value_type;
    if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
      if (!it->is_array()) {
        it->get_to(out);
        return;
      }
      T list;
      list.reserve(it->size());
      for (const auto& v : *it) {
        V x{};
        if (!v.is_number()) {
          it->get_to(out);  // throws for the wrong type, as before
          return;
        }
        if (!NumberFits(v, x)) {
          WarnOutOfRangeField(key, v.dump());
          return;
        }
        list.push_back(x);
      }
      out = std::move(list);
    } else {
      it->get_to(out);
    }
  } else {
    it->get_to(out);
  }
}

}  // namespace platform

#define KEYRUSH_JSON_FIELD_TO(field) keyrush_json[#field] = keyrush_record.field;
#define KEYRUSH_JSON_FIELD_FROM(field) ::platform::ReadJsonField(keyrush_json, #field, keyrush_record.field);

// nlohmann's NON_INTRUSIVE_WITH_DEFAULT form (absent keys keep the default), with every number
// range-checked on the way in.
#define KEYRUSH_JSON_RECORD(Type, ...)                                                                   \
  inline void to_json(nlohmann::json& keyrush_json, const Type& keyrush_record) {                       \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(KEYRUSH_JSON_FIELD_TO, __VA_ARGS__))                        \
  }                                                                                                      \
  inline void from_json(const nlohmann::json& keyrush_json, Type& keyrush_record) {                     \
    keyrush_record = Type{};                                                                             \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(KEYRUSH_JSON_FIELD_FROM, __VA_ARGS__))                      \
  }
