// The local social account file: it reads, or a default account stands in; either way the
// account answers.
#include "FuzzSupport.h"
#include "platform/services/social/LocalSocialNetwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine();
  fuzz::WriteDataFile(platform::LocalSocialNetwork::kAccountFile, fuzz::Text(data, size));
  platform::LocalSocialNetwork network;
  platform::LocalSocialAccount& account = network.account();
  (void)account;
  return 0;
}
