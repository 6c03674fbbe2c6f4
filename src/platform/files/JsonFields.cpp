/*
 * Keeps one file name per thread; nested readers save and restore it like a stack, so a range
 * warning names the innermost file.
 */
#include "platform/files/JsonFields.h"

#include "platform/core/Log.h"

namespace platform {
namespace {
thread_local std::string t_readingFile;
}

JsonReadingFile::JsonReadingFile(std::string name) : previous_(std::move(t_readingFile)) {
  t_readingFile = std::move(name);
}

JsonReadingFile::~JsonReadingFile() { t_readingFile = std::move(previous_); }

const std::string& JsonReadingFile::Current() {
  static const std::string kUnnamed = "a stored file";
  // An empty name counts as unnamed, even inside a reader.
  return t_readingFile.empty() ? kUnnamed : t_readingFile;
}

void WarnOutOfRangeField(const char* field, const std::string& value) {
  Log::Warning(JsonReadingFile::Current() + ": field " + field + " holds " + value +
               ", which is out of range; it is taken as damaged and keeps its default");
}

}  // namespace platform
