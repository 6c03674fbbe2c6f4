#include "frontend/sdl/audio/PulseOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/Log.h"

namespace platform {

namespace {
// The loop's waits wake at least this often, so a wait can notice a stall or a close.
constexpr pa_usec_t kWakeUsec = 10 * 1000;
// A server that asks for nothing this long is not playing: the block is dropped rather than
// holding the sound thread any longer, which holds everyone who locks the sound device (the
// game's own calls on the mixer) while it waits.
constexpr auto kStall = std::chrono::milliseconds(20);
// A stream that runs dry while it plays asks for a longer queue, a step at a time up to a
// limit, as the server does for its own sound cards: a few ms more delay beats clicks in the
// music. The first moments of a stream do not count: a sink waking from suspend runs dry then.
constexpr pa_usec_t kQueueStepUsec = 2 * 1000;
constexpr pa_usec_t kLongestQueueUsec = 30 * 1000;
constexpr auto kSettling = std::chrono::seconds(2);
}  // namespace

struct PulseOutput::State {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  pa_time_event* wake = nullptr;
  std::atomic<uint64_t> underruns{0}, dropped{0};
  std::atomic<bool> closing{false};
  std::atomic<double> queueSeconds{0};
  // The whole way to the speaker, as asked of the server (its own split of it may differ).
  std::atomic<pa_usec_t> askedUsec{0};
  std::chrono::steady_clock::time_point readyAt = std::chrono::steady_clock::now();
  std::size_t frameBytes = 4;
  int frequency = 44100;
  // The sound thread's: while the server takes nothing (gone, or stalled), blocks are dropped at
  // the pace they would have played, so the music clock does not run ahead on SDL's silent driver.
  bool paced = false;
  std::chrono::steady_clock::time_point pacedFrom;
  uint64_t pacedFrames = 0;

  ~State() {
    // The loop's thread stops first: nothing of ours runs on it after that.
    if (loop) pa_threaded_mainloop_stop(loop);
    if (wake) pa_threaded_mainloop_get_api(loop)->time_free(wake);
    if (stream) {
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop) pa_threaded_mainloop_free(loop);
  }

  bool Playing() const {
    return !closing.load(std::memory_order_acquire) && pa_context_get_state(context) == PA_CONTEXT_READY &&
           pa_stream_get_state(stream) == PA_STREAM_READY;
  }

  // With the loop locked: the bytes the server has asked for, waiting (up to a stall) for at
  // least `bytes`. False when the stream is not playing or stalled.
  bool Room(std::size_t bytes, std::size_t& room) {
    const auto giveUp = std::chrono::steady_clock::now() + kStall;
    for (;;) {
      if (!Playing()) return false;
      room = pa_stream_writable_size(stream);
      if (room == static_cast<std::size_t>(-1)) return false;
      if (room >= bytes) return true;
      if (std::chrono::steady_clock::now() > giveUp) return false;
      pa_threaded_mainloop_wait(loop);
    }
  }

  // Without the loop locked: a block the server did not take, dropped in its own time.
  void Drop(std::size_t bytes) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (!paced) {
      paced = true;
      pacedFrom = now;
      pacedFrames = 0;
      if (!closing.load(std::memory_order_acquire))
        Log::Warning("Sound output: the PulseAudio server takes no sound; the game plays on silent");
    }
    pacedFrames += bytes / frameBytes;
    const auto due = pacedFrom + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(static_cast<double>(pacedFrames) / frequency));
    if (due > now && !closing.load(std::memory_order_acquire)) std::this_thread::sleep_until(due);
  }
};

namespace {

void Signal(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

void OnContextState(pa_context*, void* userdata) { Signal(static_cast<PulseOutput::State*>(userdata)->loop); }
void OnStreamState(pa_stream*, void* userdata) { Signal(static_cast<PulseOutput::State*>(userdata)->loop); }
void OnRequest(pa_stream*, std::size_t, void* userdata) { Signal(static_cast<PulseOutput::State*>(userdata)->loop); }

void OnQueueSet(pa_stream* stream, int success, void* userdata) {
  auto& s = *static_cast<PulseOutput::State*>(userdata);
  const pa_buffer_attr* got = success ? pa_stream_get_buffer_attr(stream) : nullptr;
  if (!got) return;
  const double seconds = static_cast<double>(pa_bytes_to_usec(got->tlength, pa_stream_get_sample_spec(stream))) / 1e6;
  s.queueSeconds.store(seconds, std::memory_order_relaxed);
  char ms[64];
  std::snprintf(ms, sizeof ms, "%.1f ms (%.1f ms queued)", static_cast<double>(s.askedUsec.load()) / 1000.0,
                seconds * 1000.0);
  Log::Warning(std::string("Sound output ran dry: latency asked of the server now ") + ms);
}

// On the loop's thread, with the loop locked.
void OnUnderflow(pa_stream* stream, void* userdata) {
  auto& s = *static_cast<PulseOutput::State*>(userdata);
  s.underruns.fetch_add(1, std::memory_order_relaxed);
  if (s.closing.load(std::memory_order_acquire) || std::chrono::steady_clock::now() - s.readyAt < kSettling) return;
  const pa_buffer_attr* now = pa_stream_get_buffer_attr(stream);
  const pa_sample_spec* sampleFormat = pa_stream_get_sample_spec(stream);
  if (!now || !sampleFormat) return;
  const pa_usec_t asked = s.askedUsec.load();
  if (asked >= kLongestQueueUsec) return;
  const pa_usec_t next = std::min(kLongestQueueUsec, asked + kQueueStepUsec);
  s.askedUsec.store(next);
  pa_buffer_attr attr = *now;
  attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(next, sampleFormat));
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  if (pa_operation* op = pa_stream_set_buffer_attr(stream, &attr, OnQueueSet, &s)) pa_operation_unref(op);
}

void OnWake(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* userdata) {
  Signal(static_cast<PulseOutput::State*>(userdata)->loop);
  struct timeval next;
  api->time_restart(e, pa_timeval_add(pa_gettimeofday(&next), kWakeUsec));
}

}  // namespace

std::unique_ptr<PulseOutput> PulseOutput::Open(const Settings& settings, std::string& why) {
  auto s = std::make_unique<State>();
  s->loop = pa_threaded_mainloop_new();
  if (!s->loop) return why = "no PulseAudio main loop", nullptr;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(s->loop);
  s->context = pa_context_new(api, "Key Rush");
  if (!s->context) return why = "no PulseAudio context", nullptr;
  pa_context_set_state_callback(s->context, OnContextState, s.get());
  // No autospawn: only a server that is already there is used.
  if (pa_context_connect(s->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return why = std::string("no PulseAudio server (") + pa_strerror(pa_context_errno(s->context)) + ")", nullptr;
  pa_threaded_mainloop_lock(s->loop);
  if (pa_threaded_mainloop_start(s->loop) < 0) {
    pa_threaded_mainloop_unlock(s->loop);
    return why = "the PulseAudio main loop does not start", nullptr;
  }
  auto fail = [&](const std::string& what) {
    why = what + " (" + pa_strerror(pa_context_errno(s->context)) + ")";
    pa_threaded_mainloop_unlock(s->loop);
    return nullptr;
  };
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(s->context);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return fail("no PulseAudio server");
    pa_threaded_mainloop_wait(s->loop);
  }

  pa_sample_spec sampleFormat;
  sampleFormat.format = settings.floatSamples ? PA_SAMPLE_FLOAT32NE : PA_SAMPLE_S16NE;
  sampleFormat.rate = static_cast<uint32_t>(settings.frequency);
  sampleFormat.channels = static_cast<uint8_t>(settings.channels);
  if (!pa_sample_spec_valid(&sampleFormat)) return fail("the sound format does not suit PulseAudio");
  s->frameBytes = pa_frame_size(&sampleFormat);
  s->frequency = settings.frequency;
  s->stream = pa_stream_new(s->context, "Key Rush", &sampleFormat, nullptr);
  if (!s->stream) return fail("no PulseAudio stream");
  pa_stream_set_state_callback(s->stream, OnStreamState, s.get());
  pa_stream_set_write_callback(s->stream, OnRequest, s.get());
  pa_stream_set_underflow_callback(s->stream, OnUnderflow, s.get());
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(
      pa_usec_to_bytes(static_cast<pa_usec_t>(std::max(0.001, settings.targetLatencySeconds) * 1e6), &sampleFormat));
  // At least three blocks queued, so the server never waits on a block still being mixed.
  const auto block = static_cast<uint32_t>(pa_frame_size(&sampleFormat) * static_cast<std::size_t>(std::max(1, settings.blockFrames)));
  attr.tlength = std::max(attr.tlength, 3 * block);
  s->askedUsec.store(pa_bytes_to_usec(attr.tlength, &sampleFormat));
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  // The latency asked for is the whole way to the speaker; the timing info is kept up to date
  // and carried on between updates, so each block's latency can be read as it is written.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_stream_connect_playback(s->stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
    return fail("the PulseAudio stream does not connect");
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(s->stream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return fail("the PulseAudio stream does not start");
    pa_threaded_mainloop_wait(s->loop);
  }
  if (const pa_buffer_attr* got = pa_stream_get_buffer_attr(s->stream))
    s->queueSeconds.store(static_cast<double>(pa_bytes_to_usec(got->tlength, &sampleFormat)) / 1e6);
  s->readyAt = std::chrono::steady_clock::now();
  struct timeval at;
  s->wake = api->time_new(api, pa_timeval_add(pa_gettimeofday(&at), kWakeUsec), OnWake, s.get());
  pa_threaded_mainloop_unlock(s->loop);
  return std::unique_ptr<PulseOutput>(new PulseOutput(std::move(s)));
}

PulseOutput::PulseOutput(std::unique_ptr<State> state) : state_(std::move(state)) {}

PulseOutput::~PulseOutput() = default;

void PulseOutput::WaitForRoom() {
  if (state_->paced) return;
  pa_threaded_mainloop_lock(state_->loop);
  std::size_t room = 0;
  state_->Room(1, room);
  pa_threaded_mainloop_unlock(state_->loop);
}

double PulseOutput::Write(const void* data, std::size_t bytes) {
  State& s = *state_;
  const auto* at = static_cast<const uint8_t*>(data);
  pa_threaded_mainloop_lock(s.loop);
  std::size_t done = 0, room = 0;
  // Dropping blocks: back to the server as soon as it asks for a whole one again.
  bool taking = !s.paced || (s.Playing() && (room = pa_stream_writable_size(s.stream)) != static_cast<std::size_t>(-1) &&
                             room >= bytes);
  while (taking && done < bytes) {
    // Whatever part the server has room for now goes at once, the rest as it asks.
    if (!s.Room(1, room)) {
      taking = false;
      break;
    }
    const std::size_t n = std::min(room, bytes - done);
    if (pa_stream_write(s.stream, at + done, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) taking = false;
    else done += n;
  }
  double ahead = -1;
  pa_usec_t latency = 0;
  int negative = 0;
  if (taking && pa_stream_get_latency(s.stream, &latency, &negative) == 0)
    ahead = negative ? 0.0 : static_cast<double>(latency) / 1e6;
  pa_threaded_mainloop_unlock(s.loop);
  if (taking) {
    s.paced = false;
  } else {
    s.Drop(bytes - done);
  }
  return ahead;
}

void PulseOutput::Close() {
  state_->closing.store(true, std::memory_order_release);
  pa_threaded_mainloop_lock(state_->loop);
  Signal(state_->loop);
  pa_threaded_mainloop_unlock(state_->loop);
}

uint64_t PulseOutput::Underruns() const { return state_->underruns.load(std::memory_order_relaxed); }

uint64_t PulseOutput::Dropped() const { return state_->dropped.load(std::memory_order_relaxed); }

double PulseOutput::AskedLatencySeconds() const { return static_cast<double>(state_->askedUsec.load()) / 1e6; }

double PulseOutput::QueueSeconds() const { return state_->queueSeconds.load(std::memory_order_relaxed); }

}  // namespace platform
