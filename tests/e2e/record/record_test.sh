#!/bin/sh
# A person's run in a real window, recorded and replayed: the order-entry example is driven under
# Xvfb with real key events (xdotool) while rzephon --record writes the script; the script then
# replays headless to the same field dump; a recording edited to expect another value fails on
# that line; a run with a refused date and a message box replays too.
#   record_test.sh RZEPHON EXAMPLE_DIR WORKDIR
set -u
rzephon=$1 example=$2 work=$3
. "$(dirname "$0")/../../support/short_workdir.sh"
short_workdir "$work"
work=$real
cp "$example/ENTRY.TSK" "$example/ZEPENV.DAT" "$example/quorell.cfg" .

. "$(dirname "$0")/../../support/xvfb.sh"
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP
xvfb=
start_xvfb "$work"

# Runs the example in a window, recording into $1, dumping into $2, the keys coming from $3.
record() {
  "$rzephon" --display=sdl --record "$1" --dump-fields "$2" ENTRY.TSK >"$1.out" 2>&1 &
  app=$!
  wid=$(timeout 20 xdotool search --sync --name "ZEPHON" | head -n 1)
  [ -n "$wid" ] || { echo "FAIL: the window did not appear"; cat "$1.out"; exit 1; }
  xdotool windowfocus --sync "$wid"
  sleep 0.5
  # One step at a time, each given time to be handled, as a person's keys are.
  while IFS= read -r step; do
    case "$step" in ''|'#'*) continue ;; esac
    eval "xdotool $step"
    sleep 0.25
  done < "$3"
  i=0
  while kill -0 "$app" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 100 ] && { echo "FAIL: the run did not end"; cat "$1"; exit 1; }
    sleep 0.1
  done
  wait "$app"
  rc=$?
  app=
  [ $rc -eq 0 ] || { echo "FAIL: the recorded run ended with $rc"; cat "$1.out"; exit 1; }
}

replay() {  # script, dump; prints the exit code
  "$rzephon" --display=headless --script "$1" --dump-fields "$2" ENTRY.TSK >"$1.replay.out" 2>&1
  echo $?
}

# The example has no help library: its start-up box is answered first.
cat > order.keys <<'KEYS'
key Return
type --delay 40 "Dana Levi"
key Tab
type --delay 40 "שלום"
key Tab
key Insert
type --delay 40 "24122026"
key Tab
key Insert
type --delay 40 "1045"
key Return
key BackSpace
type "3"
key Return
key Return
key Return
key Escape
key Escape
KEYS
record order.script order.live order.keys
rc=$(replay order.script order.replay)
[ "$rc" = 0 ] || { echo "FAIL: the replay ended with $rc"; cat order.script order.script.replay.out; exit 1; }
cmp -s order.live order.replay || { echo "FAIL: the replay's fields differ"; diff order.live order.replay; exit 1; }
grep -q '^expect-box "Store this order?"' order.script || { echo "FAIL: no expect-box recorded"; cat order.script; exit 1; }
grep -q '^expect-field 1 "Dana Levi  *"' order.script || { echo "FAIL: the customer typed is not expected"; cat order.script; exit 1; }
grep -q '^type "שלום"' order.script || { echo "FAIL: the Hebrew text is not recorded in UTF-8"; cat order.script; exit 1; }

# The same recording, edited to expect another total, fails on that line with exit 3.
line=$(grep -n '^expect-field 7 ' order.script | head -n 1 | cut -d: -f1)
[ -n "$line" ] || { echo "FAIL: no expect-field for the total"; cat order.script; exit 1; }
sed "${line}s/\"[^\"]*\"\$/\"   999999.99\"/" order.script > edited.script
rc=$(replay edited.script edited.dump)
[ "$rc" = 3 ] || { echo "FAIL: the edited recording ended with $rc, not 3"; cat edited.script.replay.out; exit 1; }
grep -q "script line $line:" edited.script.replay.out || { echo "FAIL: the failure does not name line $line"; cat edited.script.replay.out; exit 1; }

# A refused date (month 13) sounds the alarm and keeps the input; then a corrected one and the box.
# (After an order is stored the delivery details come up: Esc leaves them, a second Esc the task.)
cat > refused.keys <<'KEYS'
key Return
type --delay 40 "Dan"
key Tab
key Tab
key Insert
type --delay 40 "24132026"
key Return
key Home
type --delay 40 "24122026"
key Tab
key Return
key Return
key Return
key Return
key Escape
key Escape
KEYS
record refused.script refused.live refused.keys
rc=$(replay refused.script refused.replay)
[ "$rc" = 0 ] || { echo "FAIL: the refused-date replay ended with $rc"; cat refused.script refused.script.replay.out; exit 1; }
cmp -s refused.live refused.replay || { echo "FAIL: the refused-date replay differs"; diff refused.live refused.replay; exit 1; }
echo "ok: recorded in a real window, replayed headless to the same fields; an edited expectation fails on its line"
