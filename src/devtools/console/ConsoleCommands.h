#pragma once
// The developer console's command registry. C++ has no reflection, so a command provider lists its
// own public methods (ListConsoleMethods); the registry knows nothing else. Commands are found by
// lower-cased name; several methods may share a name and are told apart by their parameters.
//
//   struct Tools {
//     std::string Speed(float f);
//     void ListConsoleMethods(ConsoleMethodList<Tools>& list) {
//       list.Add("Speed", &Tools::Speed, {"factor"}, "Change the speed.");
//     }
//   };
//   ConsoleCommands::Instance().AddCommandProvider(tools);
//   ConsoleCommands::Instance().ExecuteCommand("speed 1.5");
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "devtools/console/ConsoleParams.h"
#include "platform/core/Engine.h"

namespace Vellora::Utils {

struct MethodInfo {
  using Params = std::vector<ConsoleParam>;
  std::string name;  // as declared
  std::string returnType;
  std::vector<std::string> parameterTypes;
  std::vector<std::string> parameterNames;
  // False when a parameter type has no conversion: the method cannot be called from the console.
  bool convertible = true;
  std::function<bool(const Params&)> accepts;
  std::function<std::string(const Params&)> invoke;
};

// Help texts of a method: what its description and detail attributes would say.
struct CmdDescription {
  CmdDescription(std::string briefText = {}, std::string detailText = {})  // NOLINT: {"text"} reads well
      : brief(std::move(briefText)), detail(std::move(detailText)) {}
  std::string brief;
  std::string detail;
};

struct CmdMethodInfo {
  const void* instance = nullptr;  // the provider; absent for static methods
  MethodInfo methodInfo;
  std::string briefDescription;
  std::string detailDescription;

  // "Quality(int level)"
  std::string declaration() const;
  size_t ParameterCount() const { return methodInfo.parameterTypes.size(); }
};

namespace console_detail {

template <class T>
using Plain = std::remove_cvref_t<T>;

template <class R>
std::string ReturnTypeName() {
  if constexpr (std::is_void_v<R>)
    return "void";
  else if constexpr (ConsoleConverter<Plain<R>>::supported)
    return ConsoleConverter<Plain<R>>::TypeName();
  else
    return "object";
}

template <class T>
std::string ParamTypeName() {
  if constexpr (ConsoleConverter<Plain<T>>::supported)
    return ConsoleConverter<Plain<T>>::TypeName();
  else
    return "unsupported";
}

template <class... A>
bool Accepts(const MethodInfo::Params& params) {
  if (params.size() != sizeof...(A)) return false;
  return [&]<size_t... I>(std::index_sequence<I...>) {
    return (ConsoleConverter<Plain<A>>::Convert(params[I]).has_value() && ...);
  }(std::index_sequence_for<A...>{});
}

// Converts every parameter (Accepts said they convert) and calls `fn` with them.
template <class R, class... A, class F>
std::string Call(F&& fn, const MethodInfo::Params& params) {
  return [&]<size_t... I>(std::index_sequence<I...>) -> std::string {
    std::tuple<Plain<A>...> args{*ConsoleConverter<Plain<A>>::Convert(params[I])...};
    if constexpr (std::is_void_v<R>) {
      std::apply(fn, std::move(args));
      return {};
    } else {
      return ConsoleResultText(std::apply(fn, std::move(args)));
    }
  }(std::index_sequence_for<A...>{});
}

template <class R, class... A, class F>
MethodInfo Describe(std::string name, std::vector<std::string> parameterNames, F fn) {
  MethodInfo m;
  m.name = std::move(name);
  m.returnType = ReturnTypeName<R>();
  m.parameterTypes = {ParamTypeName<A>()...};
  m.parameterNames = std::move(parameterNames);
  m.parameterNames.resize(sizeof...(A));
  m.convertible = (ConsoleConverter<Plain<A>>::supported && ...);
  if constexpr ((ConsoleConverter<Plain<A>>::supported && ...)) {
    m.accepts = &Accepts<A...>;
    m.invoke = [fn](const MethodInfo::Params& params) { return Call<R, A...>(fn, params); };
  }
  return m;
}

}  // namespace console_detail

// The public methods of one provider object, in the order they are listed.
template <class P>
class ConsoleMethodList {
 public:
  explicit ConsoleMethodList(P& provider) : provider_(&provider) {}

  template <class R, class... A>
  ConsoleMethodList& Add(std::string name, R (P::*method)(A...), std::vector<std::string> parameterNames = {},
                         CmdDescription description = {}) {
    P* self = provider_;
    auto fn = [self, method](console_detail::Plain<A>... args) -> R { return (self->*method)(std::move(args)...); };
    Push(console_detail::Describe<R, A...>(std::move(name), std::move(parameterNames), fn), std::move(description));
    return *this;
  }
  std::vector<CmdMethodInfo> Take() { return std::move(methods_); }

 private:
  void Push(MethodInfo info, CmdDescription d) {
    methods_.push_back({provider_, std::move(info), std::move(d.brief), std::move(d.detail)});
  }
  P* provider_;
  std::vector<CmdMethodInfo> methods_;
};

class ConsoleCommands {
 public:
  static constexpr const char* kUnsupportedWarning =
      "WARNING!\n\nThe following console methods contain parameters with no supported conversion:\n\n";

  static ConsoleCommands& Instance() { return platform::Engine::Current().Service<ConsoleCommands>(); }

  // Registers every method the provider lists, except the names every object answers to. Methods
  // with a parameter that does not convert are left out and reported together in one warning.
  template <class P>
  void AddCommandProvider(P& provider) {
    ConsoleMethodList<P> list(provider);
    provider.ListConsoleMethods(list);
    AddMethods(list.Take());
  }
  void AddMethods(std::vector<CmdMethodInfo> methods);

  // Free functions, looked up only when no provider method has the name.
  template <class R, class... A>
  void AddStaticCommand(std::string name, R (*fn)(A...), std::vector<std::string> parameterNames = {},
                        CmdDescription description = {}) {
    auto call = [fn](console_detail::Plain<A>... args) -> R { return fn(std::move(args)...); };
    AddStatic({nullptr, console_detail::Describe<R, A...>(std::move(name), std::move(parameterNames), call),
               std::move(description.brief), std::move(description.detail)});
  }
  void AddStatic(CmdMethodInfo method);

  // Logs the text, runs it and answers the result text.
  std::string ExecuteCommand(std::string_view text);
  std::string Execute(std::string_view text);

  std::string GetAllCommandHelps() const;
  std::string GetCommandHelp(std::string_view name) const;

  // Registered methods under a lower-cased name (empty when none).
  const std::vector<CmdMethodInfo>& Methods(std::string_view name) const;
  bool HasCommand(std::string_view name) const;
  // Lower-cased names in registration order.
  const std::vector<std::string>& CommandNames() const { return order_; }

 private:
  static std::string Run(const CmdMethodInfo& method, const std::string& name, const MethodInfo::Params& params);
  static std::string Block(const CmdMethodInfo& method, bool withDetail);

  std::map<std::string, std::vector<CmdMethodInfo>, std::less<>> consoleMethods;
  std::map<std::string, std::vector<CmdMethodInfo>, std::less<>> staticMethods;
  std::vector<std::string> order_;
};

}  // namespace Vellora::Utils
