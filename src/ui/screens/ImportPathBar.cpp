/*
 * Turns a typed path into an entry of the import queue. The bar has two states, a lone button or
 * the row with the field, and Open and Close swap them. Return and the row's import button both
 * end in Submit, which resolves the text, queues it and closes the row.
 */
#include "ui/screens/ImportPathBar.h"

#include <cstdlib>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "song/import/ImportQueue.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;

constexpr Color kBarFace = Color::Rgb(0x1a1640, 0.96f);
constexpr Color kOpenFace = Color::Rgb(0x1f9d5c);
constexpr Vec2 kFieldSize{700, 84};
constexpr int kPathLimit = 1024;

// Strips outer blanks first, then one matching pair of quotes, so blanks inside the quotes
// survive. A lone quote mark is kept, as a pair needs two characters.
std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  const size_t end = text.find_last_not_of(" \t");
  std::string out = text.substr(start, end - start + 1);
  // A path pasted from a file manager often comes in quotes.
  if (out.size() >= 2 && (out.front() == '"' || out.front() == '\'') && out.back() == out.front())
    out = out.substr(1, out.size() - 2);
  return out;
}

}  // namespace

std::string ImportPathBar::ResolvePath(const std::string& typed) {
  std::string path = Trimmed(typed);
  if (path.empty()) return "";
  // With HOME as /home/u, "~/a/../b.mid" becomes "/home/u/b.mid". A form such as "~x/b.mid" is not
  // expanded and counts as relative; so does "~" when HOME is unset or empty.
  if (path == "~" || path.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    if (home && *home) path = std::string(home) + path.substr(1);
  }
  std::error_code ec;
  std::filesystem::path full(path);
  // The error_code form does not throw; if the current folder can't be read it gives an empty
  // path, and the result stays relative.
  if (full.is_relative()) full = std::filesystem::current_path(ec) / full;
  // Normalising works on the text alone, so a file that does not exist still yields a path here.
  return full.lexically_normal().string();
}

void ImportPathBar::Open() {
  if (fieldRow) fieldRow->SetActive(true);
  if (btnOpen) btnOpen->SetActive(false);
  if (pathField) pathField->Focus();
}

// The typed text is left alone here; Submit is what empties the field.
void ImportPathBar::Close() {
  if (pathField) pathField->Unfocus();
  if (fieldRow) fieldRow->SetActive(false);
  if (btnOpen) btnOpen->SetActive(true);
}

bool ImportPathBar::Submit() {
  const std::string path = pathField ? ResolvePath(pathField->text()) : "";
  // An empty path leaves the row open for another try. Past this line pathField can't be null,
  // since a null field gives an empty path.
  if (path.empty()) return false;
  platform::Log::Info("Import from the path field: " + path);
  Import::ImportQueue::Instance().Enqueue(path);
  pathField->SetText("");
  Close();
  return true;
}

void ImportPathBar::OnDisable() {
  // Leaving the tab closes the field; what was typed stays for next time.
  if (fieldRow && fieldRow->activeSelf()) Close();
}

ImportPathBar& BuildImportPathBar(Node& list, float y) {
  Node& root = list.AddChild("ImportBar");
  root.SetLocalPosition({0, y, -6});
  auto& bar = root.AddComponent<ImportPathBar>();

  UiButton open = UiKit::MakeLocalButton(root, "btnImport", {0, 0, 0}, {560, 96}, kOpenFace, "songlist_import", 36);
  // The callbacks keep a reference to the bar, which sits on the parent node of these buttons.
  open.button->onClick.Add([&bar] { bar.Open(); });
  bar.btnOpen = open.node;

  Node& row = root.AddChild("PathRow");
  UiKit::Box(row, "Plate", {0, 0, 0.4f}, {1040, 120}, kBarFace, 24);
  platform::TextInput& input =
      UiKit::TextField(row, "Path", {-150, 0, 0}, kFieldSize, "songlist_import_path", 30, kPathLimit);
  input.onSubmit.Add([&bar](const std::string&) { bar.Submit(); });
  bar.pathField = &input;

  // Field, import and cancel lie side by side on the 1040 wide plate: -500 to 200, 220 to 420 and
  // 425 to 495.
  UiButton go = UiKit::MakeLocalButton(row, "btnImportGo", {320, 0, 0}, {200, 84}, kOpenFace, "songlist_import_go", 32);
  go.button->onClick.Add([&bar] { bar.Submit(); });
  UiButton cancel = UiKit::MakeButton(row, "btnImportCancel", {460, 0, 0}, {70, 84}, Color::Rgb(0x4b3f8f), "");
  UiKit::CloseIcon(*cancel.node, {0, 0, -0.5f}, 30, UiPalette::kText);
  cancel.button->onClick.Add([&bar] { bar.Close(); });
  row.SetActive(false);
  bar.fieldRow = &row;
  return bar;
}

}  // namespace Vellora::KeyRush
