#include "frontend/sdl/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/sdl/audio/PulseLatency.h"
#include "frontend/sdl/audio/PulseOutput.h"
#include "platform/core/Log.h"

namespace platform {

namespace {
constexpr std::size_t kLatencyAnswers = 9;
// Less than this lost is not told from the hand-overs' own unevenness.
constexpr double kDryMarginSeconds = 0.002;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Our own PulseAudio stream, unless SDL is told to use another driver or the server is not there.
std::unique_ptr<PulseOutput> OpenPulseOutput(const SdlAudioSettings& settings) {
  const std::string driver = Environment("SDL_AUDIODRIVER");
  if (settings.output == SdlAudioSettings::Output::Sdl ||
      !(driver.empty() || driver == "pulseaudio" || driver == "pipewire") || SDL_WasInit(SDL_INIT_AUDIO))
    return nullptr;
  PulseOutput::Settings ps;
  ps.frequency = settings.frequency;
  ps.channels = settings.channels;
  ps.targetLatencySeconds = settings.pulseLatencySeconds;
  ps.blockFrames = settings.pulseBlockFrames;
  std::string why;
  auto out = PulseOutput::Open(ps, why);
  if (!out) Log::Info("Sound output: no PulseAudio stream of our own, " + why + "; SDL's output plays it");
  return out;
}

// SDL's audio on its silent driver, which only runs the mixer: our stream plays what it mixes.
bool InitMixingOnly() {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return ok;
}
}  // namespace

SdlAudioSettings SdlAudioSettings::FromEnvironment() {
  SdlAudioSettings s;
  if (Environment("KEYRUSH_AUDIO_OUTPUT") == "sdl") s.output = Output::Sdl;
  if (const int block = std::atoi(Environment("KEYRUSH_AUDIO_BLOCK").c_str()); block >= 16 && block <= 8192) {
    s.pulseBlockFrames = block;
    s.chunkSize = block;
  }
  if (const double ms = std::atof(Environment("KEYRUSH_AUDIO_LATENCY_MS").c_str()); ms >= 1 && ms <= 500)
    s.pulseLatencySeconds = ms / 1000.0;
  return s;
}

std::shared_ptr<SdlAudioDevice> SdlAudioDevice::Open(const SdlAudioSettings& settings) {
  const std::string fallback = "; the game runs without sound";
  if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
    Log::Warning("Sound device is already open" + fallback);
    return nullptr;
  }
  std::unique_ptr<PulseOutput> own = OpenPulseOutput(settings);
  if (own ? !InitMixingOnly() : SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("No sound device: ") + SDL_GetError() + fallback);
    return nullptr;
  }
  const int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
  if ((Mix_Init(wanted) & wanted) != wanted) Log::Warning(std::string("Sound decoders missing: ") + Mix_GetError());
  const int chunk = own ? settings.pulseBlockFrames : settings.chunkSize;
  // Our stream takes exactly the format it was opened with.
  if ((own ? Mix_OpenAudioDevice(settings.frequency, AUDIO_S16SYS, settings.channels, chunk, nullptr, 0)
           : Mix_OpenAudio(settings.frequency, MIX_DEFAULT_FORMAT, settings.channels, chunk)) != 0) {
    Log::Warning(std::string("No sound device: ") + Mix_GetError() + fallback);
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  if (Mix_AllocateChannels(-1) < kReservedChannels + 5) Mix_AllocateChannels(kReservedChannels + 5);
  // Keeps any other sound that asks for "a free channel" off ours.
  Mix_ReserveChannels(kReservedChannels);

  std::shared_ptr<SdlAudioDevice> device(new SdlAudioDevice());
  Uint16 format = 0;
  int channels = 0;
  Mix_QuerySpec(&device->frequency_, &format, &channels);
  device->bytesPerFrame_ = std::max(1, (SDL_AUDIO_BITSIZE(format) / 8) * channels);
  device->chunkFrames_ = chunk;
  device->latencySeconds_.store(own ? own->QueueSeconds() : 2.0 * chunk / std::max(1, device->frequency_));
  device->pulseOut_ = std::move(own);
  // Runs after everything is mixed, on the sound thread, beside any other effect on the output.
  if (!Mix_RegisterEffect(MIX_CHANNEL_POST, &SdlAudioDevice::CountMixed, nullptr, device.get()))
    Log::Warning(std::string("Sound output is not counted; the music clock reads the decoder: ") + Mix_GetError());
  const char* driver = SDL_GetCurrentAudioDriver();
  if (device->pulseOut_) {
    char queued[32];
    std::snprintf(queued, sizeof queued, "%.1f", device->pulseOut_->QueueSeconds() * 1000.0);
    Log::Info("Sound output: a PulseAudio stream of our own, blocks of " + std::to_string(chunk) +
              " frames, the server keeping " + queued + " ms queued; its latency from the stream's timing");
    return device;
  }
  if (driver && (std::string(driver) == "pulseaudio" || std::string(driver) == "pipewire")) {
    SdlAudioDevice* self = device.get();
    device->pulse_ = PulseLatency::Connect(
        [self](const PulseLatency::Reading& r) { self->OnLatency(r.queuedSeconds); });
  }
  Log::Info("Sound output: mixing buffer of " + std::to_string(chunk) + " frames");
  if (device->pulse_)
    Log::Info("Sound output latency: asked of the sound server (" + std::string(driver) + ")");
  else
    Log::Warning(std::string("Sound output through SDL (") + (driver ? driver : "no driver") +
                 ") does not report its latency; two mixing buffers are assumed");
  return device;
}

void SdlAudioDevice::CountMixed(int, void* stream, int bytes, void* self) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  const uint64_t frames = static_cast<uint64_t>(bytes / device->bytesPerFrame_);
  // Our stream: the timed sound is mixed once the server has room for it, as late as can be.
  if (device->pulseOut_) device->pulseOut_->WaitForRoom();
  // Called with the sound device locked: the music stream's state is the one just mixed.
  const uint64_t now = SDL_GetPerformanceCounter();
  Handover h = device->LastHandover();
  if (device->pulseOut_)
    device->buffers_.fetch_add(1, std::memory_order_relaxed);
  else
    device->CountUnderrun(h, now, static_cast<double>(frames) / device->frequency_);
  if (device->timedMixer_) device->timedMixer_(stream, bytes, h.frames);
  h.frames += frames;
  if (Mix_PlayingMusic() && !Mix_PausedMusic()) {
    h.musicFrames += frames;
    device->lastMusicMixCounter_.store(now, std::memory_order_release);
  }
  h.counter = now;
  device->Publish(h);
  if (device->pulseOut_) device->OnBlockWritten(device->pulseOut_->Write(stream, static_cast<std::size_t>(bytes)), now);
}

void SdlAudioDevice::OnBlockWritten(double aheadSeconds, uint64_t handedAt) {
  // Every second or so: the sound thread's rare chance to tell of new underruns.
  if (buffers_.load(std::memory_order_relaxed) % 1024 == 0) LogNewUnderruns();
  if (aheadSeconds < 0) return;  // the stream cannot tell yet
  std::lock_guard<std::mutex> lock(latencyMutex_);
  AddLatency(aheadSeconds + SecondsSince(handedAt));
}

uint64_t SdlAudioDevice::DroppedBlocks() const { return pulseOut_ ? pulseOut_->Dropped() : 0; }

double SdlAudioDevice::OwnStreamLatencyAsked() const { return pulseOut_ ? pulseOut_->AskedLatencySeconds() : 0.0; }

uint64_t SdlAudioDevice::Underruns() const {
  return pulseOut_ ? pulseOut_->Underruns() : underruns_.load(std::memory_order_relaxed);
}

void SdlAudioDevice::LogNewUnderruns() {
  if (const uint64_t n = Underruns(); n != underrunsLogged_) {
    Log::Warning("Sound output underrun: " + std::to_string(n) + " so far, mixing buffer of " +
                 std::to_string(chunkFrames_) + " frames");
    underrunsLogged_ = n;
  }
}

void SdlAudioDevice::CountUnderrun(const Handover& last, uint64_t now, double bufferSeconds) {
  buffers_.fetch_add(1, std::memory_order_relaxed);
  // The device plays at its own rate and stops only when it runs dry, so the sound handed out
  // less the time gone by holds a level (what is queued ahead of the speaker, give or take a
  // buffer) and drops for good by however long it ran dry. Only where the sound server answers
  // for its output: SDL's other drivers may take sound at a rate of their own.
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  if (last.counter == 0 || !reported_.load(std::memory_order_acquire)) {
    firstCounter_ = now;
    handedSeconds_ = 0;
    leadPeak_ = 0;
  } else {
    const double lead = handedSeconds_ - static_cast<double>(now - firstCounter_) / frequency;
    const double gap = static_cast<double>(now - last.counter) / frequency;
    // The peak follows a device clock up to 100 ppm slower than ours.
    leadPeak_ = std::max(lead, leadPeak_ - 1e-4 * gap);
    if (lead < leadPeak_ - bufferSeconds - kDryMarginSeconds) {
      underruns_.fetch_add(1, std::memory_order_relaxed);
      leadPeak_ = lead;
    }
  }
  handedSeconds_ += bufferSeconds;
}

void SdlAudioDevice::SetTimedMixer(TimedMixer mixer) {
  SDL_LockAudio();
  timedMixer_ = std::move(mixer);
  SDL_UnlockAudio();
}

void SdlAudioDevice::Publish(const Handover& h) {
  sequence_.fetch_add(1, std::memory_order_acq_rel);
  frames_.store(h.frames, std::memory_order_relaxed);
  musicFrames_.store(h.musicFrames, std::memory_order_relaxed);
  counter_.store(h.counter, std::memory_order_relaxed);
  sequence_.fetch_add(1, std::memory_order_acq_rel);
}

SdlAudioDevice::Handover SdlAudioDevice::LastHandover() const {
  for (;;) {
    const uint64_t before = sequence_.load(std::memory_order_acquire);
    Handover h{frames_.load(std::memory_order_relaxed), musicFrames_.load(std::memory_order_relaxed),
               counter_.load(std::memory_order_relaxed)};
    if (before % 2 == 0 && sequence_.load(std::memory_order_acquire) == before) return h;
  }
}

double SdlAudioDevice::FrameAt(uint64_t counter) const {
  const Handover h = LastHandover();
  if (h.counter == 0) return 0;
  const double since = (static_cast<double>(counter) - static_cast<double>(h.counter)) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
  return static_cast<double>(h.frames) + since * frequency_;
}

void SdlAudioDevice::OnLatency(double queuedSeconds) {
  // Off the sound thread: the place to tell of new underruns.
  LogNewUnderruns();
  if (LastHandover().counter == 0) return;
  // SDL's PulseAudio output writes a mixed buffer to the server only as the server asks for it,
  // and mixes the next one as soon as the last piece of it is written. So, whenever the server is
  // asked, what it holds and one whole buffer (still in SDL's hands, in part or in full) lie
  // between a hand-over and the moment the end of what it handed out is heard.
  const double latency = queuedSeconds + static_cast<double>(chunkFrames_) / std::max(1, frequency_);
  std::lock_guard<std::mutex> lock(latencyMutex_);
  AddLatency(latency);
}

void SdlAudioDevice::AddLatency(double latency) {
  recentLatencies_.push_back(latency);
  if (recentLatencies_.size() > kLatencyAnswers) recentLatencies_.erase(recentLatencies_.begin());
  std::vector<double> sorted = recentLatencies_;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  latencySeconds_.store(sorted[sorted.size() / 2], std::memory_order_release);
  reported_.store(true, std::memory_order_release);
}

double SdlAudioDevice::OutputLatencySeconds() const { return latencySeconds_.load(std::memory_order_acquire); }

double SdlAudioDevice::SecondsSinceLastMix() const { return SecondsSince(LastHandover().counter); }

double SdlAudioDevice::MusicInFlightSeconds() const {
  const uint64_t last = lastMusicMixCounter_.load(std::memory_order_acquire);
  if (last == 0) return 0;
  return std::max(0.0, OutputLatencySeconds() - SecondsSince(last));
}

double SdlAudioDevice::SecondsSince(uint64_t last) const {
  if (last == 0) return 0;
  const uint64_t now = SDL_GetPerformanceCounter();
  return now > last ? static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency()) : 0;
}

SdlAudioDevice::~SdlAudioDevice() {
  pulse_.reset();
  Log::Info("Sound output: " + std::to_string(Underruns()) + " underruns in " +
            std::to_string(buffers_.load(std::memory_order_relaxed)) + " mixing buffers of " +
            std::to_string(chunkFrames_) + " frames" +
            (pulseOut_ ? ", " + std::to_string(pulseOut_->Dropped()) + " blocks dropped" : ""));
  // A sound thread waiting for the server lets go before SDL stops it.
  if (pulseOut_) pulseOut_->Close();
  Mix_UnregisterEffect(MIX_CHANNEL_POST, &SdlAudioDevice::CountMixed);
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  pulseOut_.reset();
}

}  // namespace platform
