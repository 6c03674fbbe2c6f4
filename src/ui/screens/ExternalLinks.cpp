#include "ui/screens/ExternalLinks.h"

#include "platform/core/Log.h"

namespace Vellora::KeyRush {

void ExternalLinks::Open(const std::string& url) {
  if (url.empty()) return;
  // The addresses come with the downloaded configuration: only web pages go to the browser,
  // never a file or a program's own scheme.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
    platform::Log::Warning("Not a web page, not opened: " + url);
    return;
  }
  opened.push_back(url);
  platform::Log::Info("Open link: " + url);
  if (open && !open(url)) platform::Log::Warning("Could not open link: " + url);
}

}  // namespace Vellora::KeyRush
