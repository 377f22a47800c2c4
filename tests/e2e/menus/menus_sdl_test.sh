#!/bin/sh
# A menu application in a real sdl window under Xvfb, driven by real X key events: the password
# dialog, Enter on the chosen item twice (the task runs twice in the process) and the arrows to the
# item the first run's result has made visible. The trace tells what ran.
#   menus_sdl_test.sh RZEPHON ZEPHON CASES_DIR WORKDIR
. "$(dirname "$0")/../../support/xvfb.sh"
set -u
rzephon=$1 zephon=$2 cases=$3 work=$4
. "$(dirname "$0")/../../support/short_workdir.sh"
short_workdir "$work"
work=$real
dos="C:$(pwd | tr / '\\\\')\\"
printf 'ZEPHON configuration\n\n\n\n FPATH=%s \n VARN=%s \n ZEPENV=ZEPENV.DAT \n' "$dos" "$dos" > quorell.cfg
echo 'general code="ZEPHON" users="1" language=ENGLISH description="sdl"' > env.txt
"$zephon" env asm env.txt -o ZEPENV.DAT || exit 1
"$zephon" asm "$cases/exit7.txt" -o EXIT7.TSK || exit 1
"$zephon" asm "$cases/plain.txt" -o PLAIN.TSK || exit 1
printf 'ann\ngeneral\n' | "$zephon" users add pass.usr --work 5 --remark Ann || exit 1
cat > main.txt <<'MENU'
        password  result=V3
        menu      text="Main"
        task      param="EXIT7" text="Seven" result=V2
        task      param="PLAIN" text="After seven" if=V2:7..7
        end-menu
MENU
"$zephon" menu asm main.txt -o MAIN.MNU || exit 1

run_pid=
xvfb=
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP
start_xvfb "$work"

"$rzephon" --display=sdl --trace trace.txt main.mnu &
run_pid=$!
wid=$(timeout 20 xdotool search --sync --name "ZEPHON" | head -n 1)
if [ -z "$wid" ]; then echo "FAIL: the window did not appear"; exit 1; fi
xdotool windowfocus --sync "$wid"
sleep 0.5
xdotool type --delay 30 ann
xdotool key Tab
xdotool type --delay 30 general
xdotool key Return
sleep 0.5
xdotool key Return
sleep 0.5
xdotool key Return
sleep 0.5
xdotool key Down Return
sleep 0.5
# Xvfb has no window manager to close the window with: the run is ended from outside.
kill "$run_pid"
wait "$run_pid"
run_pid=

fail=0
expect() {
  n=$(grep -c -x -- "$1" trace.txt)
  if [ "$n" -ne "$2" ]; then echo "FAIL: the trace has $n lines \"$1\", not $2"; fail=1; fi
}
expect 'password: accepted, work code 5' 1
expect 'menu line 2: task EXIT7 "Seven"' 2
expect 'menu line 3: task PLAIN "After seven"' 1
if [ $fail -ne 0 ]; then echo "--- the trace:"; grep -v '^post\|^send' trace.txt; exit 1; fi
echo "ok: the password, Enter on an item twice, the arrows to a new item, all in a real window"
