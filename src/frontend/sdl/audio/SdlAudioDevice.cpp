/*
 * Opens the sound device and keeps the timing figures from which its users work out what is being
 * heard. CountMixed runs on the sound thread after each mixed buffer and records its size and time
 * in atomics, which the other methods turn into seconds without a lock. Open undoes its own steps
 * when the device cannot be opened; otherwise the destructor does so once the last shared owner is
 * gone.
 */
#include "frontend/sdl/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <string>

#include "platform/core/Log.h"

namespace platform {

std::shared_ptr<SdlAudioDevice> SdlAudioDevice::Open(const SdlAudioSettings& settings) {
  const std::string fallback = "; the game runs without sound";
  // Mix_QuerySpec returns how often the mixer has been opened, so anything but 0 means it is in
  // use.
  if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
    Log::Warning("Sound device is already open" + fallback);
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("No sound device: ") + SDL_GetError() + fallback);
    return nullptr;
  }
  const int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
  if ((Mix_Init(wanted) & wanted) != wanted) Log::Warning(std::string("Sound decoders missing: ") + Mix_GetError());
  if (Mix_OpenAudio(settings.frequency, MIX_DEFAULT_FORMAT, settings.channels, settings.chunkSize) != 0) {
    Log::Warning(std::string("No sound device: ") + Mix_GetError() + fallback);
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // An argument of -1 only asks for the current count; at least five channels stay free beside the
  // reserved ones.
  if (Mix_AllocateChannels(-1) < kReservedChannels + 5) Mix_AllocateChannels(kReservedChannels + 5);
  // Keeps any other sound that asks for "a free channel" off ours.
  Mix_ReserveChannels(kReservedChannels);

  std::shared_ptr<SdlAudioDevice> device(new SdlAudioDevice());
  Uint16 format = 0;
  int channels = 0;
  Mix_QuerySpec(&device->frequency_, &format, &channels);
  // 16-bit stereo gives 16 / 8 * 2 = 4 bytes; the floor of 1 keeps CountMixed from dividing by
  // zero.
  device->bytesPerFrame_ = std::max(1, (SDL_AUDIO_BITSIZE(format) / 8) * channels);
  device->chunkFrames_ = settings.chunkSize;
  // Runs after everything is mixed, on the sound thread, beside any other effect on the output.
  if (!Mix_RegisterEffect(MIX_CHANNEL_POST, &SdlAudioDevice::CountMixed, nullptr, device.get()))
    Log::Warning(std::string("Sound output is not counted; the sync report reads the decoder: ") + Mix_GetError());
  return device;
}

void SdlAudioDevice::CountMixed(int, void*, int bytes, void* self) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  const int frames = bytes / device->bytesPerFrame_;
  // Called with the sound device locked: the music stream's state is the one just mixed.
  const uint64_t now = SDL_GetPerformanceCounter();
  // The callback also runs while the song is silent or paused, and counting those buffers would
  // push its clock ahead.
  if (Mix_PlayingMusic() && !Mix_PausedMusic()) {
    device->musicFrames_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_acq_rel);
    device->lastMusicMixCounter_.store(now, std::memory_order_release);
  }
  device->lastMixFrames_.store(frames, std::memory_order_release);
  device->lastMixCounter_.store(now, std::memory_order_release);
}

double SdlAudioDevice::BufferSeconds() const {
  if (frequency_ <= 0) return 0;
  const int frames = lastMixFrames_.load(std::memory_order_acquire);
  return static_cast<double>(frames > 0 ? frames : chunkFrames_) / frequency_;
}

double SdlAudioDevice::SecondsSinceLastMix() const { return SecondsSince(lastMixCounter_.load(std::memory_order_acquire)); }

double SdlAudioDevice::MusicInFlightSeconds() const {
  const uint64_t last = lastMusicMixCounter_.load(std::memory_order_acquire);
  if (last == 0) return 0;
  // With 1024 frames at 44.1 kHz the buffer and the latency make 46.4 ms, so 10 ms after the last
  // music buffer 36.4 ms are still to come.
  return std::max(0.0, BufferSeconds() + OutputLatencySeconds() - SecondsSince(last));
}

double SdlAudioDevice::SecondsSince(uint64_t last) const {
  if (last == 0) return 0;
  const uint64_t now = SDL_GetPerformanceCounter();
  return now > last ? static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency()) : 0;
}

double SdlAudioDevice::QueuedSeconds() const { return std::max(0.0, BufferSeconds() - SecondsSinceLastMix()); }

SdlAudioDevice::~SdlAudioDevice() {
  // The effect holds a bare pointer to this object, so it goes before anything is torn down.
  Mix_UnregisterEffect(MIX_CHANNEL_POST, &SdlAudioDevice::CountMixed);
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
