"""How long after a press the player hears the tapped note, measured from outside the game.

av-observer --tap-delay runs this. It writes a probe MIDI file (one voice, short notes, irregular
spacing so no note can be taken for a neighbour's), imports it (with the tune from the taps its
backing is silent, so every sound in the recording is a tapped note), and plays it in the real SDL
window under Xvfb with a PulseAudio null sink. The presses are made from here through the X server's
XTEST extension, the way xdotool makes them, on the lane keys (or the mouse), each stamped as it is
sent; or by the game's bot (--tap-input bot), whose presses only the screen shows. The screen file
gives the moment each tile's bottom edge meets the touch line; the sink's monitor, stamped on
arrival, gives the moment each note is heard. It prints the delay after the press and after the
line (mean, sd, p5, p95, max) and the sink's underruns of the game's stream (from the sound server's
own log).
"""
import ctypes
import json
import os
import random
import re
import shutil
import struct
import subprocess
import threading
import time

import numpy as np

LANE_KEYS = ["d", "f", "j", "k"]
NOTE_SECONDS = 0.06
FIRST_NOTE = 1.0


# ---- the probe song ----

def probe_midi(path, notes=40, seed=7):
    """A one-track Standard MIDI File: `notes` short notes 0.35 to 0.8 s apart, never evenly."""
    def vlq(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.append(0x80 | (n & 0x7F))
            n >>= 7
        return bytes(reversed(out))

    division, tempo = 480, 500000
    rng = random.Random(seed)
    keys = [72, 76, 79, 84, 88, 81, 77, 74]
    events, t = [], FIRST_NOTE
    for i in range(notes):
        events += [(t, 0x90, keys[i % len(keys)], 110), (t + NOTE_SECONDS, 0x80, keys[i % len(keys)], 0)]
        t += rng.uniform(0.35, 0.8)
    events.sort(key=lambda e: (e[0], e[1] != 0x80))
    track, last = bytearray(b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big")), 0
    for seconds, status, key, velocity in events:
        tick = round(seconds * 1e6 / tempo * division)
        track += vlq(tick - last) + bytes([status, key, velocity])
        last = tick
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, division) + b"MTrk" + struct.pack(">I", len(track)) + track)


# ---- presses through the X server ----

class XTest:
    """Key and button presses sent through XTEST (libXtst), stamped between send and the server's
    answer."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise SystemExit("tap delay: cannot open the display " + display)

    def _sent(self):
        before = time.monotonic()
        self.x11.XSync(self.dpy, 0)
        return (before + time.monotonic()) / 2

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, int(x), int(y), 0)
        return self._sent()

    def key(self, name, down):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        return self._sent()

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        return self._sent()

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


# ---- the screen ----

def lane_edges(column, line_y, bottom):
    """Bottom edges of dark tiles in one lane's column, as rows above the line (negative: below)."""
    dark = column[:, :3].max(axis=1) < 90
    out = []
    for y in np.nonzero(dark[:-1] & ~dark[1:])[0]:
        if 48 <= y < bottom and dark[max(0, y - 5) : y + 1].all():
            out.append(line_y - (y + 1))
    return out


def start_lane(cols, line_y):
    """The lane of the start tile (bright blue just above the line), or None."""
    for k in range(cols.shape[1]):
        b, g, r = (int(v) for v in cols[int(line_y) - 30, k, :3])
        if b > 180 and r < 110:
            return k
    return None


class Player(threading.Thread):
    """Watches the window's lanes and presses each tile as its bottom edge passes the line: lane
    keys or the mouse through XTEST, or nothing with the bot. Keeps every changed frame's edges per
    lane and every press."""

    def __init__(self, obs, fb, display, mode, notes, stop):
        super().__init__(daemon=True)
        self.obs, self.fb, self.display, self.mode, self.notes, self.stop = obs, fb, display, mode, notes, stop
        self.frames = []  # (stamp, [edges of lane 0..3])
        self.presses = []  # (stamp, lane)
        self.error = None

    def run(self):
        try:
            self._run()
        except Exception as e:  # reported by the caller
            self.error = e

    def _run(self):
        xt = XTest(":" + self.display) if self.mode != "bot" else None
        # The play screen: the window where it stands now (it may move before), the touch line in
        # the same place twice running, and, unless the bot plays, the start tile over it.
        window, line_y, seen, lane = None, None, None, None
        give_up = time.monotonic() + 30  # the play screen shows within seconds of the start
        while not self.stop.is_set() and time.monotonic() < give_up:
            time.sleep(0.2)
            window = self.obs.find_window(self.fb)
            if not window:
                continue
            x0, y0, x1, y1 = window
            w = x1 - x0
            # Read near each lane's left edge: the start tile covers the line in its own lane.
            found = (self.obs.find_line(self.fb.pixels[y0:y1, x0 + int(w * (k / 4 + 0.02))]) for k in range(4))
            now = next((y for y in found if y is not None), None)
            line_y, seen = (now if now is not None and now == seen else None), now
            if line_y is None:
                continue
            lanes = [x0 + int(w * (k + 0.5) / 4 - w / 16) for k in range(4)]
            centres = [x0 + int(w * (k + 0.5) / 4) for k in range(4)]
            if self.mode == "bot":
                break
            lane = start_lane(self.fb.pixels[y0:y1, lanes, :3], line_y)
            if lane is not None:
                break
        if line_y is None or (xt and lane is None):
            self.error = NotStarted("no touch line or start tile was seen")
            return
        bottom = int(line_y) + 60
        self.line_y = line_y
        if xt and not self._start(xt, lane, centres, window, lanes, line_y):
            self.error = NotStarted("the start tile stayed after 5 presses: the run never began")
            return
        last, blocked, seen_tiles, tiles_at = None, [0.0] * 4, False, 0.0
        while not self.stop.is_set():
            stamp = time.monotonic()
            key = self.fb.pixels[y0:y1, lanes, :3].tobytes()
            if key == last:
                time.sleep(0.0005)
                continue
            # Taken once two reads agree (not a torn mix of two frames), stamped at the first.
            key = self.obs.settle(self.fb, window, key, lanes)
            if key is None:
                continue
            last = key
            cols = np.frombuffer(key, dtype=np.uint8).reshape(y1 - y0, len(lanes), 3)
            edges = [lane_edges(cols[:, k, :], line_y, bottom) for k in range(4)]
            self.frames.append((stamp, edges))
            # Done once the field has shown no tile for 2 s after the tiles came.
            if any(edges):
                seen_tiles, tiles_at = True, stamp
            elif seen_tiles and stamp - tiles_at > 2:
                break
            if self.mode == "bot":
                continue
            # The lowest tile still to come whose bottom has just passed the line.
            for k in range(4):
                if stamp < blocked[k]:
                    continue
                if any(-25 < d <= -2 for d in edges[k]):
                    blocked[k] = stamp + 0.15
                    self._press(xt, k, centres, y0 + line_y - 10)
                    break
        if xt:
            xt.close()

    def _start(self, xt, lane, centres, window, lanes, line_y):
        """Presses the start tile until it goes: a press that comes while the window is still
        settling (mapped, focused, the pointer's first move) can be lost, and the run would then
        wait for it to the end."""
        x0, y0, x1, y1 = window
        for _ in range(5):
            xt.move(centres[1], y0 + line_y - 200)  # the keyboard follows the pointer: no window manager
            time.sleep(0.1)
            self._press(xt, lane, centres, y0 + line_y - 30)
            self.presses.clear()
            until = time.monotonic() + 1.5
            while time.monotonic() < until and not self.stop.is_set():
                time.sleep(0.02)
                if start_lane(self.fb.pixels[y0:y1, lanes, :3], line_y) is None:
                    return True
        return False

    def _press(self, xt, lane, centres, y):
        if self.mode == "mouse":
            xt.move(centres[lane], y)
            at = xt.button(True)
            time.sleep(0.03)
            xt.button(False)
        else:
            at = xt.key(LANE_KEYS[lane], True)
            time.sleep(0.03)
            xt.key(LANE_KEYS[lane], False)
        self.presses.append((at, lane))


def save_ppm(path, pixels):
    """The screen as it stands (blue, green, red, unused) in a PPM file."""
    h, w = pixels.shape[:2]
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        f.write(np.ascontiguousarray(pixels[:, :, 2::-1]).tobytes())


def line_meetings(frames, lane_count=4):
    """(lane, moment its bottom edge met the line) per tile: each edge followed down its lane from
    frame to frame, a straight line fitted through where it stood, and where that line reaches 0."""
    out = []
    for k in range(lane_count):
        tracks, active = [], []
        for stamp, edges in frames:
            nxt = []
            for d in sorted(edges[k]):
                track = next((t for t in active if 0 <= t[-1][1] - d < 45), None)
                if track is not None:
                    active.remove(track)
                else:
                    track = []
                    tracks.append(track)
                track.append((stamp, d))
                nxt.append(track)
            active = nxt
        for track in tracks:
            pts = [(t, d) for t, d in track if -60 < d < 300]
            # Seen coming down to the line (a pressed tile lightens as it gets there); not a fleck.
            if len(pts) < 4 or min(d for _, d in pts) > 40 or max(d for _, d in pts) < 20:
                continue
            t, d = np.array(pts).T
            slope, icpt = np.polyfit(t - t[0], d, 1)
            if slope < 0:
                out.append((k, float(t[0] - icpt / slope)))
    return sorted(out, key=lambda m: m[1])


# ---- the sound ----

def note_onsets(samples, to_time, rate):
    """Moment each note starts in the recording (the backing is silent): the first sample above 5%
    of the note's early peak, after at least 20 ms of silence."""
    block = rate // 1000
    n = len(samples) // block
    env = np.abs(samples[: n * block]).reshape(n, block).max(axis=1)
    quiet = 0.003
    out, i = [], 20
    while i < n:
        if env[i] > quiet and env[i - 20 : i].max() <= quiet:
            lo = i * block
            piece = np.abs(samples[lo : lo + 20 * block])
            out.append(to_time(lo + int(np.argmax(piece > 0.05 * piece.max()))))
            i += 150  # notes are at least 350 ms apart
        else:
            i += 1
    return out


def underruns(pulse_log, server_start=None, span=None):
    """How often the game's stream ran dry, from the sound server's debug log: each recovery ("end
    of underrun") after the first, which is the stream's start; and of those, how many came while
    the presses went on (`span`, monotonic seconds; the log stamps lines from the server's start)."""
    if not os.path.exists(pulse_log):
        return None, None
    stamps = []
    with open(pulse_log, errors="replace") as f:
        for line in f:
            if "end of underrun" in line:
                m = re.match(r"\(\s*([0-9.]+)\|", line)
                stamps.append(float(m.group(1)) if m else None)
    total = max(0, len(stamps) - 1)
    if server_start is None or not span or any(t is None for t in stamps):
        return total, None
    return total, sum(1 for t in stamps[1:] if span[0] <= server_start + t <= span[1])


def figures(values):
    v = np.array(values, dtype=float)
    if len(v) == 0:
        return None
    p5, p95 = np.percentile(v, [5, 95])
    return {"n": int(len(v)), "mean": float(v.mean()), "sd": float(v.std()), "p5": float(p5), "p95": float(p95),
            "min": float(v.min()), "max": float(v.max())}


def match(onsets, moments, lo, hi):
    """For each moment, the first onset from lo to hi seconds after it, each onset used once."""
    used, out = set(), []
    for m in moments:
        hit = next((i for i, o in enumerate(onsets) if i not in used and lo <= o - m <= hi), None)
        if hit is not None:
            used.add(hit)
            out.append((m, onsets[hit]))
    return out


# ---- one run ----

def one_run(obs, args, work, run, song_id, notes):
    procs = obs.Processes()
    runtime = os.path.join(work, f"runtime{run}")
    os.makedirs(runtime, mode=0o700)
    fbdir = os.path.join(work, f"fb{run}")
    os.makedirs(fbdir)
    pulse_log = os.path.join(work, f"pulse{run}.log")
    stop = threading.Event()
    player = None
    try:
        r, w = os.pipe()
        procs.start(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-fbdir", fbdir, "-nolisten",
                     "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        display = os.read(r, 64).decode().strip()
        os.close(r)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=work, DISPLAY=":" + display)
        env.pop("PULSE_LATENCY_MSEC", None)
        server_start = time.monotonic()
        procs.start(["pulseaudio", "-n", "-L", "module-null-sink sink_name=observer", "-L",
                     "module-native-protocol-unix", "--exit-idle-time=-1", "--daemonize=no", "--disallow-exit",
                     "--log-level=debug", "--log-time=1", "--log-target=file:" + pulse_log],
                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sock = os.path.join(runtime, "pulse", "native")
        for _ in range(100):
            if os.path.exists(sock):
                break
            time.sleep(0.1)
        env["PULSE_SERVER"] = "unix:" + sock
        time.sleep(0.3)
        recorder = obs.Recorder(procs, env)
        recorder.start()
        screen = os.path.join(fbdir, "Xvfb_screen0")
        for _ in range(100):
            if os.path.exists(screen):
                break
            time.sleep(0.05)
        fb = obs.Framebuffer(screen)
        for _ in range(args.busy):
            procs.start(["sh", "-c", "while :; do :; done"])
        game_env = dict(env, SDL_AUDIODRIVER="pulseaudio")
        if args.latency_msec:
            game_env["PULSE_LATENCY_MSEC"] = str(args.latency_msec)
        game_log = os.path.join(work, f"game{run}.log")
        cmd = [args.bin, "--song", song_id, "--offline", "--data-dir", args.data_dir, "--frames", "30000",
               "--window", f"{obs.WINDOW[0]}x{obs.WINDOW[1]}", "--log-file", game_log]
        if args.tap_input == "bot":
            cmd.append("--autoplay")
        player = Player(obs, fb, display, args.tap_input, notes, stop)
        player.start()
        game = procs.start(cmd, env=game_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        while player.is_alive() and game.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        stop.set()
        player.join(5)
        time.sleep(0.5)
        game_lines, game_tail = [], []
        if os.path.exists(game_log):
            with open(game_log, errors="replace") as f:
                lines = [line.strip() for line in f]
            game_lines = [line for line in lines if "nderrun" in line]
            game_tail = lines[-2:]
        if isinstance(player.error, NotStarted) and args.dump:
            save_ppm(os.path.join(args.dump, f"notstarted{run}.ppm"), fb.pixels)
        if isinstance(player.error, NotStarted):
            ended = "still running" if game.poll() is None else f"exit code {game.returncode}"
            player.error = NotStarted(f"{player.error} (game {ended}; its log ends: {game_tail})")
    finally:
        stop.set()
        procs.stop_all()
    recorder.join(5)
    if player.error:
        raise player.error
    samples, to_time = recorder.signal()
    onsets = note_onsets(samples, to_time, obs.RATE)
    meetings = line_meetings(player.frames)
    result = {"run": run, "presses": len(player.presses), "onsets": len(onsets), "tiles": len(meetings),
              "gameLog": game_lines[-3:]}
    span = (player.presses[0][0] - 0.5, player.presses[-1][0] + 0.5) if player.presses else None
    result["serverUnderruns"], result["underrunsWhilePlaying"] = underruns(pulse_log, server_start, span)
    if args.tap_input != "bot":
        pairs = match(onsets, [p for p, _ in player.presses], 0.0, 0.2)
        result["afterPress"] = figures([(o - p) * 1000 for p, o in pairs])
        line_of = []
        for at, lane in player.presses:
            near = [m for k, m in meetings if k == lane and abs(m - at) < 0.1]
            if near:
                line_of.append(min(near, key=lambda m: abs(m - at)))
        pairs = match(onsets, line_of, -0.05, 0.25)
    else:
        pairs = match(onsets, [m for _, m in meetings], -0.05, 0.25)
    result["afterLine"] = figures([(o - m) * 1000 for m, o in pairs])
    if args.dump:
        with open(os.path.join(args.dump, f"tap{run}.json"), "w") as f:
            json.dump({"presses": player.presses, "onsets": onsets, "meetings": meetings,
                       "line": getattr(player, "line_y", None)}, f)
        np.save(os.path.join(args.dump, f"tapsound{run}.npy"), samples)
        for name in (f"game{run}.log", f"pulse{run}.log"):
            if os.path.exists(os.path.join(work, name)):
                shutil.copy(os.path.join(work, name), args.dump)
    return result


class NotStarted(RuntimeError):
    pass


def retried(obs, args, work, run, song_id, notes, tries=3):
    """One run, started afresh (new display and sound server) when its start press never took."""
    for attempt in range(tries):
        try:
            return one_run(obs, args, work, f"{run}" + (f"-{attempt}" if attempt else ""), song_id, notes)
        except NotStarted as e:
            print(f"tap probe run {run}: {e}; starting it again", flush=True)
    raise SystemExit(f"tap probe run {run}: never started in {tries} tries")


def show(label, r):
    def line(name, f):
        if not f:
            return f"{name}: nothing matched"
        return (f"{name} {f['mean']:.1f} ms, sd {f['sd']:.1f}, p5 {f['p5']:.1f}, p95 {f['p95']:.1f}, "
                f"max {f['max']:.1f} ({f['n']} notes)")

    parts = [line("after the press", r["afterPress"])] if "afterPress" in r else []
    parts.append(line("after the line", r["afterLine"]))
    under = r["serverUnderruns"]
    print(f"{label} run {r['run']}: tap delay " + "; ".join(parts) +
          f"; {r['presses']} presses, {r['onsets']} notes heard, {r['tiles']} tiles seen; "
          f"underruns {'?' if under is None else under} (sound server)" +
          ("" if r.get("underrunsWhilePlaying") is None else f", {r['underrunsWhilePlaying']} while the presses went on"))
    for g in r["gameLog"]:
        print(f"    game: {g}")


def main(obs, args):
    """Runs the probe `args.runs` times; `obs` is the av-observer module (its screen, recorder and
    process helpers)."""
    import tempfile
    work = tempfile.mkdtemp(prefix="tap-delay.")
    try:
        args.data_dir = os.path.join(work, "data")
        midi = os.path.join(work, "tap-probe.mid")
        notes = 40
        probe_midi(midi, notes)
        out = subprocess.run([args.bin, "--headless", "--offline", "--data-dir", args.data_dir, "--import", midi],
                             capture_output=True, text=True, check=True).stdout.strip().splitlines()[-1]
        song_id = str(json.loads(out)["id"])
        results = [retried(obs, args, work, run, song_id, notes) for run in range(args.runs)]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    label = f"tap probe ({args.tap_input})" + (f" PULSE_LATENCY_MSEC={args.latency_msec}" if args.latency_msec else "") + (
        f" busy={args.busy}" if args.busy else "")
    for r in results:
        show(label, r)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"case": label, "runs": results}, f, indent=1)
