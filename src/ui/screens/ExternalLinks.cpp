#include "ui/screens/ExternalLinks.h"

#include "platform/core/Log.h"

namespace Vellora::KeyRush {

void ExternalLinks::Open(const std::string& url) {
  if (url.empty()) return;
  opened.push_back(url);
  platform::Log::Info("Open link: " + url);
  if (open && !open(url)) platform::Log::Warning("Could not open link: " + url);
}

}  // namespace Vellora::KeyRush
