#!/usr/bin/env bash
# The player's files as real machines treat them, run as an ordinary user (root reads everything):
#   - a second game on the same folder is refused while the first runs (exit 2, one line);
#   - files that cannot be read stay as they are: not moved aside, not overwritten;
#   - a save that fails (a folder the user may not write) is told as "Progress could not be saved".
set -u
KEYRUSH=$1
WORK=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  echo "SKIP: needs root and setpriv to run the game as an ordinary user"
  exit 0
fi
USER_ID=65534
as_user() { setpriv --reuid=$USER_ID --regid=$USER_ID --clear-groups "$@"; }

rm -rf "$WORK"
mkdir -p "$WORK/data"
chown $USER_ID:$USER_ID "$WORK/data"
run() { as_user "$KEYRUSH" --headless --offline --data-dir "$WORK/data" "$@"; }

# A first run makes every file.
run --frames 120 >/dev/null 2>&1 || fail "first run failed"
for f in userdata prefs.json install_id 42364237648965435; do
  [ -f "$WORK/data/$f" ] || fail "the first run made no $f"
done

# One game per folder: the second copy gets exit 2 and one line that says why; the first one's
# save is the only one.
setpriv --reuid=$USER_ID --regid=$USER_ID --clear-groups "$KEYRUSH" --headless --offline --data-dir "$WORK/data" \
  --frames 100000 >/dev/null 2>"$WORK/first.err" &
first=$!
# Until the first one holds the folder (a slow machine may take a while to start it).
held=
for _ in $(seq 600); do
  if ! flock -n "$WORK/data/keyrush.lock" true; then held=1; break; fi
  kill -0 $first 2>/dev/null || break
  sleep 0.1
done
[ -n "$held" ] || { kill $first 2>/dev/null; fail "the first game never held the folder: $(cat "$WORK/first.err")"; }
run --frames 60 --console "gem 150" >"$WORK/second.out" 2>"$WORK/second.err"
code=$?
kill $first; wait $first 2>/dev/null
[ $code = 2 ] || fail "a second game on the same folder exited $code, not 2: $(cat "$WORK/second.err")"
grep -q "already running on the data folder $WORK/data" "$WORK/second.err" || fail "no clear line: $(cat "$WORK/second.err")"
[ "$(wc -l < "$WORK/second.err")" = 1 ] || fail "more than one line: $(cat "$WORK/second.err")"

# Unreadable files: each is left byte for byte, nothing is moved aside, and stderr names it.
files="userdata prefs.json install_id 42364237648965435"
for f in $files; do cp -p "$WORK/data/$f" "$WORK/$f.before"; chmod 000 "$WORK/data/$f"; done
run --frames 300 --console "gem 100" >/dev/null 2>"$WORK/unreadable.err" || fail "the game stopped on unreadable files"
for f in $files; do
  cmp -s "$WORK/data/$f" "$WORK/$f.before" || fail "$f was changed though it could not be read"
  grep -q "Could not read $WORK/data/$f (Permission denied)" "$WORK/unreadable.err" || fail "no error line for $f"
done
ls "$WORK/data" | grep -q corrupt && fail "an unreadable file was moved aside as damaged: $(ls "$WORK/data")"
for f in $files; do chmod 644 "$WORK/data/$f"; done

# A folder the user may not write: the first failed save of the profile is told, on stderr and,
# once the daily reward is closed, in the notice on the home screen.
printf '3.0 key down Escape\n3.05 key up Escape\n' > "$WORK/close-reward.txt"
chmod 644 "$WORK/close-reward.txt"
chmod 555 "$WORK/data"
run --frames 400 --console "gem 100" --input-script "$WORK/close-reward.txt" --print-state \
  >"$WORK/readonly.out" 2>"$WORK/readonly.err"
chmod 755 "$WORK/data"
grep -q '"screen":"Notice"' "$WORK/readonly.out" || fail "no notice on screen: $(head -c 300 "$WORK/readonly.out")"
grep -q "Progress could not be saved: Permission denied" "$WORK/readonly.err" ||
  fail "a failed save was not told: $(cat "$WORK/readonly.err")"
[ "$(grep -c "Progress could not be saved" "$WORK/readonly.err")" = 1 ] || fail "told more than once"
echo "ok"
