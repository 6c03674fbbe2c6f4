/*
 * Turns effect and music requests into SDL_mixer calls on the reserved channels. A play request
 * halts its channel, fetches the clip from a cache keyed by path, sets the channel's volume and
 * then starts it. The cache owns the decoded chunks until the destructor frees them, and the
 * shared device keeps the mixer open until after that.
 */
#include "frontend/sdl/audio/SdlAudioOutput.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/RecordingAudioOutput.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

// Out-of-range volumes are clamped before scaling: with SDL_mixer's maximum of 128, 0.5 gives 64
// and 1.7 gives 128.
int MixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

SdlAudioOutput::SdlAudioOutput(std::shared_ptr<SdlAudioDevice> device) : device_(std::move(device)) {
  Mix_Volume(SdlAudioDevice::kMusicSourceChannel, MixerVolume(musicVolume_));
}

SdlAudioOutput::~SdlAudioOutput() {
  for (int channel = 0; channel < SdlAudioDevice::kReservedChannels; ++channel) Mix_HaltChannel(channel);
  for (auto& [path, chunk] : clips_)
    if (chunk) Mix_FreeChunk(chunk);
}

Mix_Chunk* SdlAudioOutput::Clip(const std::string& path) {
  auto it = clips_.find(path);
  if (it != clips_.end()) return it->second;
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) Log::Error("Could not load sound " + path + ": " + Mix_GetError());
  // A failed load is stored as null too, so later requests for that path return at once without
  // reading the file again.
  clips_.emplace(path, chunk);
  return chunk;
}

void SdlAudioOutput::PlayEffect(int channel, const std::string& clipPath, float volume) {
  if (!CheckEffectChannel(channel)) return;
  // Halted before the lookup, so a clip that cannot be loaded leaves the channel silent instead of
  // letting the previous sound run on.
  Mix_HaltChannel(channel);
  Mix_Chunk* chunk = Clip(clipPath);
  if (!chunk) return;
  Mix_Volume(channel, MixerVolume(volume));
  Mix_PlayChannel(channel, chunk, 0);
}

void SdlAudioOutput::StopEffect(int channel) {
  if (CheckEffectChannel(channel)) Mix_HaltChannel(channel);
}

bool SdlAudioOutput::IsEffectPlaying(int channel) const {
  return channel >= 0 && channel < kEffectChannels && Mix_Playing(channel) != 0;
}

void SdlAudioOutput::PlayMusic(const std::string& clipPath, bool loop) {
  Mix_HaltChannel(SdlAudioDevice::kMusicSourceChannel);
  Mix_Chunk* chunk = Clip(clipPath);
  if (!chunk) return;
  Mix_Volume(SdlAudioDevice::kMusicSourceChannel, MixerVolume(musicVolume_));
  Mix_PlayChannel(SdlAudioDevice::kMusicSourceChannel, chunk, loop ? -1 : 0);
}

void SdlAudioOutput::StopMusic() { Mix_HaltChannel(SdlAudioDevice::kMusicSourceChannel); }

void SdlAudioOutput::SetMusicVolume(float volume) {
  musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
  Mix_Volume(SdlAudioDevice::kMusicSourceChannel, MixerVolume(musicVolume_));
}

bool SdlAudioOutput::IsMusicPlaying() const { return Mix_Playing(SdlAudioDevice::kMusicSourceChannel) != 0; }

// With 20 ms of latency and the last hand-over 5 ms ago, this gives 15.
double SdlAudioOutput::OutputLatencyMs() const {
  // A chunk starts with the next hand-over, which begins where the last one ended: that frame is
  // heard one output latency after the last hand-over.
  return std::max(0.0, device_->OutputLatencySeconds() - device_->SecondsSinceLastMix()) * 1000.0;
}

}  // namespace platform
