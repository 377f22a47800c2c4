#!/bin/sh
# Drives the demonstration's sdl display with real X key and mouse events (Xvfb + xdotool) and
# checks what its text lines saw. Fails when Xvfb or xdotool is missing (make test installs them).
#   sdl_input_test.sh PM_DEMO WORKDIR
set -u
demo=$1
work=$2
mkdir -p "$work"
log="$work/sdl_events.log"
rm -f "$log"

. "$(dirname "$0")/../../support/xvfb.sh"
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP
xvfb=
start_xvfb "$work"

"$demo" --display=sdl --log "$log" &
demo_pid=$!
wid=$(timeout 20 xdotool search --sync --name "ZEPHON demo" | head -n 1)
if [ -z "$wid" ]; then echo "FAIL: the demo window did not appear"; exit 1; fi
xdotool windowfocus --sync "$wid"

# The screen is 800 x 600; window coordinates count from the top here.
line0_y=154   # the left-to-right line
line1_x=500
line1_y=404   # the right-to-left line

xdotool type --delay 30 "ab"
xdotool key --delay 30 Return Tab
xdotool mousemove --window "$wid" $line1_x $line1_y click 1
xdotool type --delay 30 "ש"
xdotool mousemove --window "$wid" 300 $line0_y click --repeat 2 --delay 80 1
xdotool click 3
xdotool key Escape

i=0
while kill -0 "$demo_pid" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 100 ]; then echo "FAIL: the demo did not end on Esc"; cat "$log"; exit 1; fi
  sleep 0.1
done
wait "$demo_pid"
rc=$?
demo_pid=
if [ $rc -ne 0 ]; then echo "FAIL: the demo ended with $rc"; exit 1; fi

fail=0
expect() {
  if ! grep -q -x -- "$1" "$log"; then echo "FAIL: the program did not see: $1"; fail=1; fi
}
expect "line 0 char 0x61 'a'"
expect "line 0 char 0x62 'b'"
expect "line 0 VK_NEWLINE"
expect "line 0 VK_TAB"
expect "line 1 button1down $((line1_x - 352)) $((600 - 1 - line1_y - 190))"
expect "line 1 char 0x99"
expect "line 0 button1down 248 $((600 - 1 - line0_y - 440))"
expect "line 0 button1dblclk 248 $((600 - 1 - line0_y - 440))"
expect "line 0 button2down 248 $((600 - 1 - line0_y - 440))"
expect "line 0 VK_ESC"
if [ $fail -ne 0 ]; then echo "--- what it saw:"; cat "$log"; exit 1; fi
echo "ok: keys, Hebrew text input, clicks, a double click and the right button reached the program"
