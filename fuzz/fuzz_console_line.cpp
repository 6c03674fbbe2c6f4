// A typed console line: it splits into parameters and runs against commands of every parameter
// kind, converting what it can; a line that does not fit is answered, never crashed on.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "devtools/console/ConsoleCommands.h"
#include "devtools/console/ConsoleParams.h"

using namespace Vellora::Utils;

namespace {

// The five functions below are command targets whose signatures cover integers, floating point,
// lists, a bool after a list, and a nested command line, so Execute has to convert to each of
// these kinds.
int Add(int32_t a, int32_t b) { return a + b; }
double Scale(double value, float by) { return value * by; }
std::string Join(std::vector<std::string> words, bool upper) {
  std::string out;
  for (auto& w : words) out += upper ? ToLowerAscii(w) : w;
  return out;
}
int Count(std::vector<int64_t> numbers) { return static_cast<int>(numbers.size()); }
std::string Nested(ConsoleCommandWrapper line) { return line.command; }

// Visits nested parameters recursively and calls Display on each. The depth check turns runaway
// nesting into a trap here rather than a stack overflow somewhere harder to read.
void Walk(const std::vector<ConsoleParam>& params, int depth) {
  fuzz::Check(depth < 10000);
  for (const ConsoleParam& p : params) {
    (void)p.Display();
    Walk(p.items, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine();
  // The fuzzer calls this function many times in one process, so the static initialiser registers
  // the commands on the first input only.
  static ConsoleCommands* commands = [] {
    ConsoleCommands& c = ConsoleCommands::Instance();
    c.AddStaticCommand("add", &Add, {"a", "b"});
    c.AddStaticCommand("scale", &Scale, {"value", "by"});
    c.AddStaticCommand("join", &Join, {"words", "upper"});
    c.AddStaticCommand("count", &Count, {"numbers"});
    c.AddStaticCommand("nested", &Nested, {"line"});
    return &c;
  }();
  const std::string_view line = fuzz::Text(data, size);
  Walk(SplitParameters(line), 0);
  (void)ParseInt32(line);
  (void)ParseInt64(line);
  (void)ParseFloat(line);
  (void)ParseDouble(line);
  (void)ParseBool(line);
  // Each prefix sends the input to one command as its arguments; the empty one lets the input name
  // its own command.
  for (const char* name : {"add ", "scale ", "join ", "count ", "nested ", ""})
    (void)commands->Execute(std::string(name) + std::string(line));
  return 0;
}
