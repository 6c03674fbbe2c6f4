#include "frontend/sdl/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "platform/core/Log.h"

namespace platform {

std::shared_ptr<SdlAudioDevice> SdlAudioDevice::Open(const SdlAudioSettings& settings) {
  const std::string fallback = "; the game runs without sound";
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
  if (Mix_AllocateChannels(-1) < kReservedChannels + 5) Mix_AllocateChannels(kReservedChannels + 5);
  // Keeps any other sound that asks for "a free channel" off ours.
  Mix_ReserveChannels(kReservedChannels);

  std::shared_ptr<SdlAudioDevice> device(new SdlAudioDevice());
  Mix_QuerySpec(&device->frequency_, nullptr, nullptr);
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
