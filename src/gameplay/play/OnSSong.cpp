/*
 * Loads a note file in steps that each return nullopt on failure: resource text, JSON object,
 * typed fields, then tempo. The reason is written only if the caller passed an error pointer.
 */
#include "gameplay/play/OnSSong.h"

#include <cmath>

#include "app/data/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/storage/Resources.h"

namespace Uni {

std::string OnSSong::ResourcePath(const std::string& storeID) {
  return Vellora::KeyRush::GameManager::BuiltinResourceName("Mp3Source/" + storeID + "_imported");
}

std::optional<OnSSong> OnSSong::FromJson(std::string_view text, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<OnSSong> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  OnSSong song;
  try {
    j.get_to(song);
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
  // IsSimple divides by the tempo, so zero must not get through; NaN would slip past the
  // comparison alone, hence isfinite. At 120 a beat is 500 ms, and a note of exactly 500 is a
  // hold.
  if (!std::isfinite(song.bpm) || song.bpm <= 0) return fail("the tempo is not a positive number");
  return song;
}

std::optional<OnSSong> OnSSong::FromResource(const std::string& path, std::string* error) {
  auto text = platform::Engine::Current().resources().LoadText(path);
  if (!text) {
    if (error) *error = "no note file " + path;
    return std::nullopt;
  }
  return FromJson(*text, error);
}

}  // namespace Uni
