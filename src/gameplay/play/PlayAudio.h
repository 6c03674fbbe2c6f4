#pragma once
// The sounds of the play screens, in one place: the start sound, the continue popup's heartbeat
// on the second effect channel, and the menu music and note-sound session around a run.
#include <string>

namespace Uni::PlayAudio {

// The gameplay screen became active: menu music fades out, note sounds stop.
void OnGameplayShown();
// It became inactive.
void OnGameplayHidden();
// On the first effect channel (0).
void PlayEffect(const std::string& clip);
// On the second effect channel (1), and stopping it.
void PlayEffect2(const std::string& clip);
void StopEffect2();

}  // namespace Uni::PlayAudio
