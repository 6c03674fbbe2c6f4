#pragma once
// Pages the game opens outside itself: its fan page, the store page. A phone hands them to the
// system browser; the window sets `open` to do the same (a headless run only logs them), and every
// address opened is kept. Only http and https addresses are opened.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace Vellora::KeyRush {

struct ExternalLinks {
  // False when the page could not be handed over.
  std::function<bool(const std::string& url)> open;
  std::vector<std::string> opened;

  static ExternalLinks& Instance() { return platform::Engine::Current().Service<ExternalLinks>(); }

  void Open(const std::string& url);
};

}  // namespace Vellora::KeyRush
