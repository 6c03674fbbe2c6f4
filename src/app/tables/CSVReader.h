#pragma once
// A small comma-separated-values reader: every line goes to the callback as a list of text fields.
// Quotes group commas and line feeds into a field and a doubled quote inside them is one quote;
// carriage returns are dropped everywhere. Nothing is trimmed or converted, and no content fails.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Vellora::Utils {

// `content` is the same list on every call and is cleared after the callback returns: copy what you keep.
using ReadLineDelegate = std::function<void(int lineIndex, std::vector<std::string>& content)>;

class CSVReader {
 public:
  static void LoadFromString(std::string_view text, const ReadLineDelegate& onLine);
};

}  // namespace Vellora::Utils
