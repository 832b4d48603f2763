#!/usr/bin/env bash
# Both programs without a usable display: no DISPLAY at all (as over ssh), a
# display number nothing serves, a DISPLAY that is no display name, and a
# display whose port refuses the connection. Each time the program must print
# exactly "NAME: cannot open a window: REASON" and end with status 1 at once:
# within three seconds, which tells giving up from waiting on the display
# (X's connection attempts) and still holds on a machine busy with the
# sanitizer build beside other tests, where a start alone can take a second.
# Usage: no_display.sh MAKER DEMO
set -uo pipefail
maker=$1 demo=$2

fail() { echo "FAIL: $*"; exit 1; }

# A display number with no server: no socket, no lock file, nothing listening
# on its TCP port (6000 + number).
free_display() {
  local n
  for n in $(seq 4200 4299); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    grep -q -- "/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
    (exec 3<>"/dev/tcp/127.0.0.1/$((6000 + n))") 2>/dev/null && continue
    echo "$n"
    return 0
  done
  return 1
}
n=$(free_display) || fail "no free display number found"

displays=("" ":$n" "not a display" "127.0.0.1:$n")
what=("no DISPLAY" "DISPLAY=:$n, no server" "DISPLAY='not a display'" "DISPLAY=127.0.0.1:$n, refused")

passed=0
for program in "$maker" "$demo"; do
  name=$(basename "$program")
  for i in "${!displays[@]}"; do
    env=(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER)
    [ -n "${displays[$i]}" ] && env+=("DISPLAY=${displays[$i]}")
    start=$(date +%s%N)
    out=$(cd / && timeout 10 "${env[@]}" "$program" 2>&1 </dev/null)
    status=$?
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    case=" $name, ${what[$i]}:"
    [ "$status" -eq 1 ] || fail "$case status $status (expected 1), output: $out"
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "$case more than one line: $out"
    [[ "$out" =~ ^"$name: cannot open a window: ".+ ]] || fail "$case unexpected message: $out"
    [ "$ms" -lt 3000 ] || fail "$case took $ms ms"
    echo "ok:$case $out ($ms ms)"
    passed=$((passed + 1))
  done
done
echo "$passed passed, 0 failed"
