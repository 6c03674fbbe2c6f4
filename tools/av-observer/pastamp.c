/* The observer's sound helper, on PulseAudio's own API, so that every stamp comes from the
 * server's timing of its stream rather than from when a pipe happened to deliver:
 *
 *   pastamp record SOURCE STAMPS   the source as mono 16-bit 44.1 kHz on stdout; for every chunk a
 *                                  line "FRAME SECONDS" in STAMPS: the chunk's first frame and the
 *                                  moment (CLOCK_MONOTONIC) the server says it was captured, i.e.
 *                                  for a sink's monitor the moment the sink played it
 *   pastamp clicks SINK N MS OUT   N clicks MS apart (an independent reference sound); a line
 *                                  "SECONDS" in OUT for each: when the server says it plays
 *
 * Build: cc -O2 -o pastamp pastamp.c -lpulse
 */
#include <pulse/pulseaudio.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define RATE 44100

static pa_mainloop* loop;
static pa_context* context;
static pa_stream* stream;
static FILE* out;
static uint64_t frames;  /* recorded so far / written so far */
static int clicks_left, click_every, next_click;
static int record_mode;
static const char* device;

static double now_seconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

/* Signed stream latency in seconds, or 0 with *ok cleared while the server has not told yet. */
static double latency(int* ok) {
  pa_usec_t usec = 0;
  int negative = 0;
  *ok = pa_stream_get_latency(stream, &usec, &negative) == 0;
  return (negative ? -1.0 : 1.0) * (double)usec / 1e6;
}

static void on_read(pa_stream* s, size_t nbytes, void* userdata) {
  (void)nbytes;
  (void)userdata;
  const void* data = NULL;
  size_t length = 0;
  while (pa_stream_readable_size(s) > 0) {
    int ok = 0;
    /* The unread data's first frame was captured this long ago. */
    const double lat = latency(&ok);
    const double at = now_seconds();
    if (pa_stream_peek(s, &data, &length) < 0) break;
    if (length == 0) break;
    if (ok) fprintf(out, "%llu %.7f\n", (unsigned long long)frames, at - lat);
    if (data) {
      fwrite(data, 1, length, stdout);
    } else {
      static const char zeros[4096];
      for (size_t left = length; left > 0;) {
        const size_t n = left < sizeof zeros ? left : sizeof zeros;
        fwrite(zeros, 1, n, stdout);
        left -= n;
      }
    }
    frames += length / 2;
    pa_stream_drop(s);
  }
  fflush(stdout);
  fflush(out);
}

static void on_write(pa_stream* s, size_t nbytes, void* userdata) {
  (void)userdata;
  int16_t* buf = calloc(nbytes / 2 + 1, 2);
  const size_t n = nbytes / 2;
  long click_at = -1;
  for (size_t i = 0; i < n; ++i) {
    if (clicks_left > 0 && (uint64_t)next_click == frames + i) {
      click_at = (long)i;
      --clicks_left;
      next_click += click_every;
    }
  }
  if (click_at >= 0)
    for (long i = click_at; i < (long)n && i < click_at + 44; ++i) buf[i] = (int16_t)(i % 2 ? 24000 : -24000);
  pa_stream_write(s, buf, n * 2, free, 0, PA_SEEK_RELATIVE);
  frames += n;
  if (click_at >= 0) {
    int ok = 0;
    /* A frame written now plays after `latency`; the click lies this far before the end. */
    const double lat = latency(&ok);
    const double at = now_seconds();
    if (ok) fprintf(out, "%.7f\n", at + lat - (double)(n - (size_t)click_at) / RATE);
    fflush(out);
  }
  if (clicks_left == 0 && (uint64_t)next_click + RATE < frames) pa_mainloop_quit(loop, 0);
}

static void on_context(pa_context* c, void* userdata) {
  (void)userdata;
  const pa_context_state_t state = pa_context_get_state(c);
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
    fprintf(stderr, "pastamp: %s\n", pa_strerror(pa_context_errno(c)));
    pa_mainloop_quit(loop, 1);
    return;
  }
  if (state != PA_CONTEXT_READY) return;
  pa_sample_spec sampleFormat = {PA_SAMPLE_S16LE, RATE, 1};
  stream = pa_stream_new(c, "av-observer", &sampleFormat, NULL);
  const pa_stream_flags_t flags =
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY;
  pa_buffer_attr attr;
  memset(&attr, 0xff, sizeof attr);
  if (record_mode) {
    attr.fragsize = (uint32_t)pa_usec_to_bytes(2000, &sampleFormat);
    pa_stream_set_read_callback(stream, on_read, NULL);
    pa_stream_connect_record(stream, device, &attr, flags);
  } else {
    attr.tlength = (uint32_t)pa_usec_to_bytes(20000, &sampleFormat);
    attr.minreq = (uint32_t)pa_usec_to_bytes(5000, &sampleFormat);
    pa_stream_set_write_callback(stream, on_write, NULL);
    pa_stream_connect_playback(stream, device, &attr, flags, NULL, NULL);
  }
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "record") == 0) {
    record_mode = 1;
    out = fopen(argv[3], "w");
  } else if (argc == 6 && strcmp(argv[1], "clicks") == 0) {
    clicks_left = atoi(argv[3]);
    click_every = atoi(argv[4]) * RATE / 1000;
    next_click = RATE / 2;
    out = fopen(argv[5], "w");
  } else {
    fprintf(stderr, "usage: pastamp record SOURCE STAMPS | pastamp clicks SINK N MS OUT\n");
    return 2;
  }
  if (!out) {
    perror("pastamp");
    return 1;
  }
  device = argv[2];
  loop = pa_mainloop_new();
  context = pa_context_new(pa_mainloop_get_api(loop), "av-observer");
  pa_context_set_state_callback(context, on_context, NULL);
  if (pa_context_connect(context, NULL, PA_CONTEXT_NOAUTOSPAWN, NULL) < 0) {
    fprintf(stderr, "pastamp: no sound server\n");
    return 1;
  }
  int ret = 0;
  pa_mainloop_run(loop, &ret);
  fclose(out);
  return ret;
}
