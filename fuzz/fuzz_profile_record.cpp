// The profile record as it comes out of decryption: any text either reads as a record or is
// refused, and a record that reads stores and reads back as itself.
#include "FuzzSupport.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/profile/UserDataModel.h"

using Vellora::Utils::ProfileHelper;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine();
  ProfileHelper::Record record = ProfileHelper::ParseUserDataModel(fuzz::Text(data, size));
  if (!record) return 0;
  const std::string stored = ProfileHelper::GetJSONString(*record);
  ProfileHelper::Record again = ProfileHelper::ParseUserDataModel(stored);
  fuzz::Check(again != nullptr);
  fuzz::Check(ProfileHelper::GetJSONString(*again) == stored);
  return 0;
}
