/*
 * Keeps console methods by lower-cased name and runs typed lines against them. Registration files
 * provider methods and free functions in two maps and notes each new name once in a shared order
 * list. A line is split into parameters, the first one names the command, and the first method
 * under that name whose parameters convert is invoked. Failures come back as answer text: an
 * unknown name, no matching parameters, or an exception thrown by the method.
 */
#include "devtools/console/ConsoleCommands.h"

#include <algorithm>
#include <array>

#include "platform/core/Log.h"

namespace Vellora::Utils {
namespace {

constexpr const char* kSeparator = "-------------------------";

// Every object answers to these; they are never console commands.
bool IsObjectMethod(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kNames{"Equals", "GetHashCode", "GetType", "ToString"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// A lookup that finds nothing still returns a reference, so the empty list has to outlive the
// call.
const std::vector<CmdMethodInfo>& None() {
  static const std::vector<CmdMethodInfo> none;
  return none;
}

}  // namespace

std::string CmdMethodInfo::declaration() const {
  std::string out = methodInfo.name + "(";
  for (size_t i = 0; i < methodInfo.parameterTypes.size(); ++i) {
    if (i) out += ", ";
    out += methodInfo.parameterTypes[i];
    // An unnamed parameter prints as its type alone: two ints with the names "a" and "" give
    // "F(int a, int)".
    if (i < methodInfo.parameterNames.size() && !methodInfo.parameterNames[i].empty())
      out += " " + methodInfo.parameterNames[i];
  }
  return out + ")";
}

void ConsoleCommands::AddMethods(std::vector<CmdMethodInfo> methods) {
  std::string unsupported;
  for (CmdMethodInfo& m : methods) {
    if (IsObjectMethod(m.methodInfo.name)) continue;
    if (!m.methodInfo.convertible) {
      unsupported += m.declaration() + "\n";
      continue;
    }
    std::string key = ToLowerAscii(m.methodInfo.name);
    auto& list = consoleMethods[key];
    // A free function may already have put the name in the order list, so an empty list here does
    // not prove the name is new.
    if (list.empty() && std::find(order_.begin(), order_.end(), key) == order_.end()) order_.push_back(key);
    list.push_back(std::move(m));
  }
  if (!unsupported.empty()) platform::Log::Warning(kUnsupportedWarning + unsupported);
}

void ConsoleCommands::AddStatic(CmdMethodInfo method) {
  if (!method.methodInfo.convertible) {
    platform::Log::Warning(kUnsupportedWarning + method.declaration() + "\n");
    return;
  }
  std::string key = ToLowerAscii(method.methodInfo.name);
  if (std::find(order_.begin(), order_.end(), key) == order_.end()) order_.push_back(key);
  staticMethods[key].push_back(std::move(method));
}

const std::vector<CmdMethodInfo>& ConsoleCommands::Methods(std::string_view name) const {
  const std::string key = ToLowerAscii(name);
  // A provider name hides free functions of the same name completely; the two sets of overloads
  // are not merged.
  if (auto it = consoleMethods.find(key); it != consoleMethods.end()) return it->second;
  if (auto it = staticMethods.find(key); it != staticMethods.end()) return it->second;
  return None();
}

bool ConsoleCommands::HasCommand(std::string_view name) const { return !Methods(name).empty(); }

std::string ConsoleCommands::ExecuteCommand(std::string_view text) {
  platform::Log::Info(text);
  return Execute(text);
}

std::string ConsoleCommands::Execute(std::string_view text) {
  std::vector<ConsoleParam> params = SplitParameters(text);
  // A line that starts with a list or a nested command uses its displayed form as the name, and a
  // blank line leaves the name empty.
  std::string name;
  if (!params.empty())
    name = ToLowerAscii(params.front().kind == ConsoleParam::Kind::Text ? params.front().text : params.front().Display());
  if (!params.empty()) params.erase(params.begin());

  // Provider methods first; free functions of the name only when no provider has it.
  const std::vector<CmdMethodInfo>& methods = Methods(name);
  if (methods.empty()) return "Unknown command " + name;

  // Registration order decides between overloads: with F(int) added before F(string), "f 5" runs
  // the int one and "f abc" falls through to the string one. Added the other way round, the string
  // overload would take both, as any word converts to a string.
  for (const CmdMethodInfo& m : methods)
    if (m.ParameterCount() == params.size() && m.methodInfo.accepts && m.methodInfo.accepts(params))
      return Run(m, name, params);

  std::string shown;
  for (size_t i = 0; i < params.size(); ++i) shown += (i ? " " : "") + params[i].Display();
  return "Could not find matching parameter list for command \"" + name + "\" with parameters [" + shown + "].";
}

std::string ConsoleCommands::Run(const CmdMethodInfo& method, const std::string& name,
                                 const MethodInfo::Params& params) {
  // A failing command answers with its reason instead of taking the game down.
  try {
    return method.methodInfo.invoke(params);
  } catch (const std::exception& e) {
    std::string text = "Command \"" + name + "\" failed: " + e.what();
    platform::Log::Exception(text);
    return text;
  } catch (...) {
    std::string text = "Command \"" + name + "\" failed";
    platform::Log::Exception(text);
    return text;
  }
}

std::string ConsoleCommands::Block(const CmdMethodInfo& method, bool withDetail) {
  std::string out = "> " + method.declaration() + "\n";
  if (!method.briefDescription.empty()) out += method.briefDescription + "\n";
  if (withDetail && !method.detailDescription.empty()) out += method.detailDescription + "\n";
  return out + kSeparator + "\n";
}

std::string ConsoleCommands::GetAllCommandHelps() const {
  std::string out = std::string(kSeparator) + "\n";
  // Each key is in the order list once, so overloads print together at the place where their name
  // was first registered.
  for (const std::string& key : order_)
    for (const CmdMethodInfo& m : Methods(key)) out += Block(m, false);
  return out;
}

std::string ConsoleCommands::GetCommandHelp(std::string_view name) const {
  const std::vector<CmdMethodInfo>& methods = Methods(name);
  if (methods.empty()) return "Command \"" + std::string(name) + "\" not found.";
  std::string out = std::string(kSeparator) + "\n";
  for (const CmdMethodInfo& m : methods) out += Block(m, true);
  return out;
}

}  // namespace Vellora::Utils
