/*
 * Connects to the sound server, then repeats a question on a timer and hands the matching answers
 * to a listener. Connect starts the loop and blocks until OnContextState reports the connection
 * ready or failed; reaching ready also creates the timer. From then on Ask requests the list of
 * playback streams and OnSinkInput picks out this process's own. The callbacks share one State,
 * which must outlive the loop's thread.
 */
#include "frontend/sdl/audio/PulseLatency.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <string>

namespace platform {

struct PulseLatency::State {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_time_event* timer = nullptr;
  Listener listener;
  std::string pid = std::to_string(getpid());
  bool failed = false;

  ~State() {
    // The loop's thread stops first: nothing of ours runs on it after that.
    if (loop) pa_threaded_mainloop_stop(loop);
    if (timer) pa_threaded_mainloop_get_api(loop)->time_free(timer);
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop) pa_threaded_mainloop_free(loop);
  }
};

namespace {

constexpr pa_usec_t kEveryUsec = 100 * 1000;

void OnSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
  auto& s = *static_cast<PulseLatency::State*>(userdata);
  // The list ends with a call that carries no stream; a corked stream is paused, so its figures
  // are passed over.
  if (eol || !info || info->corked) return;
  const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
  if (!pid || s.pid != pid) return;
  PulseLatency::Reading r;
  // Both are in microseconds: 20000 buffered and 15000 in the sink make 0.035 s.
  r.queuedSeconds = static_cast<double>(info->buffer_usec + info->sink_usec) / 1e6;
  s.listener(r);
}

void Ask(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* userdata) {
  auto& s = *static_cast<PulseLatency::State*>(userdata);
  // Letting go of the operation does not cancel it; the answers still come to OnSinkInput.
  if (pa_operation* op = pa_context_get_sink_input_info_list(s.context, OnSinkInput, &s)) pa_operation_unref(op);
  struct timeval next;
  // A PulseAudio timer fires once, so it is set again here, counted from now rather than from the
  // last due time.
  api->time_restart(e, pa_timeval_add(pa_gettimeofday(&next), kEveryUsec));
}

void OnContextState(pa_context* c, void* userdata) {
  auto& s = *static_cast<PulseLatency::State*>(userdata);
  const pa_context_state_t state = pa_context_get_state(c);
  if (state == PA_CONTEXT_READY) {
    struct timeval at;
    s.timer = pa_threaded_mainloop_get_api(s.loop)->time_new(pa_threaded_mainloop_get_api(s.loop),
                                                              pa_timeval_add(pa_gettimeofday(&at), kEveryUsec), Ask, &s);
  } else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
    s.failed = true;
  }
  // In-between states wake nobody, as Connect waits just for an outcome.
  if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) pa_threaded_mainloop_signal(s.loop, 0);
}

}  // namespace

std::unique_ptr<PulseLatency> PulseLatency::Connect(Listener listener) {
  auto s = std::make_unique<State>();
  s->listener = std::move(listener);
  s->loop = pa_threaded_mainloop_new();
  if (!s->loop) return nullptr;
  s->context = pa_context_new(pa_threaded_mainloop_get_api(s->loop), "Key Rush output latency");
  if (!s->context) return nullptr;
  pa_context_set_state_callback(s->context, OnContextState, s.get());
  // No autospawn: only a server that is already there answers.
  if (pa_context_connect(s->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
  // Locked before the thread starts, so no state change is signalled before Connect is ready to
  // wait; the wait lets go of the lock while it sleeps.
  pa_threaded_mainloop_lock(s->loop);
  if (pa_threaded_mainloop_start(s->loop) < 0) {
    pa_threaded_mainloop_unlock(s->loop);
    return nullptr;
  }
  while (pa_context_get_state(s->context) != PA_CONTEXT_READY && !s->failed) pa_threaded_mainloop_wait(s->loop);
  const bool ready = !s->failed;
  pa_threaded_mainloop_unlock(s->loop);
  if (!ready) return nullptr;
  return std::unique_ptr<PulseLatency>(new PulseLatency(std::move(s)));
}

PulseLatency::PulseLatency(std::unique_ptr<State> state) : state_(std::move(state)) {}

PulseLatency::~PulseLatency() = default;

}  // namespace platform
