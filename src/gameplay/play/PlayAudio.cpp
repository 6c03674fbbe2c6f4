/*
 * Passes play-screen events on to the shared audio singletons; hiding the screen restarts the
 * session but not the background music that showing it stopped.
 */
#include "gameplay/play/PlayAudio.h"

#include "app/audio/AudioBackground.h"
#include "app/audio/AudioEffect.h"
#include "app/audio/AudioManager.h"
#include "platform/core/Engine.h"

namespace Uni::PlayAudio {

using Vellora::Utils::AudioBackground;
using Vellora::Utils::AudioEffect;
using Vellora::Utils::AudioManager;

void OnGameplayShown() {
  AudioManager::Instance().StopSession();
  AudioBackground::Instance().StopBackgroundMusic();
}

void OnGameplayHidden() {
  // Also heard while the scene is torn down: make no singleton then.
  if (AudioManager::HasInstance()) AudioManager::Instance().StartSession();
}

void PlayEffect(const std::string& clip) { AudioEffect::Instance().PlaySound(clip); }

void PlayEffect2(const std::string& clip) { AudioEffect::Instance().PlaySound_2(clip); }

// Checks for an instance first, so that a stop with nothing playing does not create the effect
// player.
void StopEffect2() {
  if (AudioEffect::HasInstance()) AudioEffect::Instance().StopPlaySound_2();
}

}  // namespace Uni::PlayAudio
