#include "platform/core/Log.h"
int main() { platform::Log::Info("keyrush"); return 0; }
