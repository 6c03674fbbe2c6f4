#pragma once
// How a record type is read from delimited text: its fields by name, with the member each one
// fills, and the format of the text. A record type describes itself with
//   static const RecordLayout<Row>& Layout();
// The same description lets tables find a field by name for their indexes.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace Vellora::Utils {

struct DelimitedFormat {
  char delimiter = '\t';
  int headerLines = 1;          // lines skipped at the top, whatever they hold
  bool skipEmptyLines = true;   // a line of spaces is not empty
  std::string commentPrefix = "//";  // after leading blanks; empty: no comment lines
};

template <class Record>
struct RecordLayout {
  using Member = std::variant<int32_t Record::*, float Record::*, std::string Record::*>;
  struct Field {
    std::string name;
    Member member;
    bool fromText = true;  // false: a field of the record that the text does not carry
  };

  DelimitedFormat format;
  std::vector<Field> fields;  // text columns in order, then the fields not read from text

  const Field* Find(std::string_view name) const {
    for (const Field& f : fields)
      if (f.name == name) return &f;
    return nullptr;
  }
};

namespace detail {

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Numbers must fill the whole cell (surrounding blanks aside); text is taken as it is.
inline bool ParseCell(std::string_view cell, int32_t& out) {
  cell = TrimBlanks(cell);
  if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
  auto [p, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), out);
  return !cell.empty() && ec == std::errc() && p == cell.data() + cell.size();
}
inline bool ParseCell(std::string_view cell, float& out) {
  cell = TrimBlanks(cell);
  if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
  auto [p, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), out);
  return !cell.empty() && ec == std::errc() && p == cell.data() + cell.size();
}
inline bool ParseCell(std::string_view cell, std::string& out) {
  out.assign(cell);
  return true;
}

inline const char* TypeName(int32_t*) { return "int"; }
inline const char* TypeName(float*) { return "float"; }
inline const char* TypeName(std::string*) { return "text"; }

}  // namespace detail

// Reads every record line of `text`, handing each parsed record to `add` in order. Stops at the
// first bad line: false, with the reason in `error`; records handed over before it stay handed over.
template <class Record, class Add>
bool ReadDelimitedRecords(std::string_view text, const RecordLayout<Record>& layout, Add&& add, std::string& error) {
  const DelimitedFormat& format = layout.format;
  std::size_t columns = 0;
  for (const auto& f : layout.fields)
    if (f.fromText) ++columns;

  std::size_t pos = 0;
  int lineNumber = 0;
  std::vector<std::string_view> cells;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (lineNumber <= format.headerLines) continue;
    if (format.skipEmptyLines && line.empty()) continue;
    if (!format.commentPrefix.empty()) {
      std::string_view lead = line;
      while (!lead.empty() && (lead.front() == ' ' || lead.front() == '\t')) lead.remove_prefix(1);
      if (lead.starts_with(format.commentPrefix)) continue;
    }

    cells.clear();
    for (std::size_t start = 0;;) {
      std::size_t d = line.find(format.delimiter, start);
      cells.push_back(line.substr(start, d == std::string_view::npos ? std::string_view::npos : d - start));
      if (d == std::string_view::npos) break;
      start = d + 1;
    }
    if (cells.size() < columns) {
      error = "Line " + std::to_string(lineNumber) + ": " + std::to_string(cells.size()) + " fields, " +
              std::to_string(columns) + " expected";
      return false;
    }

    Record record{};
    std::size_t column = 0;
// GCC 12 at -O2 checks the text-member branch against records that have no text member and warns
// about bounds it can never reach; the member pointer always belongs to Record.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
    for (const auto& f : layout.fields) {
      if (!f.fromText) continue;
      const std::string_view cell = cells[column++];
      const bool ok = std::visit(
          [&](auto member) {
            auto& target = record.*member;
            if (detail::ParseCell(cell, target)) return true;
            error = "Line " + std::to_string(lineNumber) + ": field " + f.name + " is not a valid " +
                    detail::TypeName(&target) + ": '" + std::string(cell) + "'";
            return false;
          },
          f.member);
      if (!ok) return false;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    add(std::move(record));
  }
  return true;
}

}  // namespace Vellora::Utils
