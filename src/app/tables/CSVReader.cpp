#include "app/tables/CSVReader.h"

namespace Vellora::Utils {

void CSVReader::LoadFromString(std::string_view text, const ReadLineDelegate& onLine) {
  std::string field;
  std::vector<std::string> fields;
  bool inQuotes = false;
  bool lineOpen = false;  // something was read since the last delivered line
  int lineIndex = 0;

  // Carriage returns are dropped, so trailing ones do not count as the text's last character.
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '\r') --end;

  auto endField = [&] {
    fields.push_back(field);
    field.clear();
  };
  auto deliver = [&] {
    if (onLine) onLine(lineIndex, fields);
    ++lineIndex;
    fields.clear();
    lineOpen = false;
  };

  for (std::size_t i = 0; i < end; ++i) {
    const char c = text[i];
    if (c == '\r') continue;
    lineOpen = true;
    if (c == '"') {
      if (!inQuotes) {
        inQuotes = true;
      } else if (i + 1 < end && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else {
        inQuotes = false;
      }
    } else if ((c == ',' || c == '\n') && !inQuotes) {
      endField();
      // A comma that ends the text ends its line without opening another field.
      if (c == '\n' || i + 1 == end) deliver();
    } else {
      field.push_back(c);
    }
  }
  // The text's last line, ended by its last character rather than a line feed. A quote left open
  // swallows the rest of the text into its field, and that line is still delivered.
  if (lineOpen) {
    endField();
    deliver();
  }
}

}  // namespace Vellora::Utils
