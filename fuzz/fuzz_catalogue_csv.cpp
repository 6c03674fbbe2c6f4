// The song catalogue and the localisation table as CSV from the file host or a damaged copy: a
// catalogue either loads whole with its lists in step, or is refused with a reason; a table that
// loads has its languages and answers every key.
#include "FuzzSupport.h"
#include "app/data/Localization.h"
#include "app/data/StoreDataModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine();
  const std::string_view text = fuzz::Text(data, size);
  std::string error;
  if (auto store = Vellora::KeyRush::StoreDataModel::Parse(text, &error)) {
    for (const auto& song : store->listAllSongs) fuzz::Check(song != nullptr);
  } else {
    fuzz::Check(!error.empty());
  }

  Vellora::Utils::Localization& texts = Vellora::Utils::Localization::Instance();
  std::string tableError;
  if (texts.LoadTable(text, &tableError)) {
    fuzz::Check(!texts.Languages().empty());
    for (const std::string& language : texts.Languages()) fuzz::Check(texts.SelectLanguage(language));
    (void)texts.Get("high_score");
    (void)texts.Get("");
  }
  return 0;
}
