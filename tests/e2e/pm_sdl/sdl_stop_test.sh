#!/bin/sh
# A task that computes for ever on the sdl display under Xvfb: its screen shows while it computes,
# the window's close button ends the run, and so does SIGINT, each with the clean-up of any end
# (the task's record lock leaves the lock file).
#   sdl_stop_test.sh RZEPHON ZEPHON X11_PROBE SPIN.txt WORKDIR
set -u
rzephon=$1
zephon=$2
probe=$3
spin=$4
work=$5
. "$(dirname "$0")/../../support/xvfb.sh"
. "$(dirname "$0")/../../support/short_workdir.sh"
short_workdir "$work"
dos="C:$(pwd | tr / '\\')\\"
printf 'ZEPHON configuration\n\n\n\n FPATH=%s \n VARN=%s \n ZEPENV=ZEPENV.DAT \n' "$dos" "$dos" >quorell.cfg
printf 'general code="ZEPHON" users="1" language=ENGLISH description="stop"\n' >env.txt
"$zephon" env asm env.txt -o ZEPENV.DAT >/dev/null || exit 1
"$zephon" asm "$spin" -o SPIN.TSK >/dev/null || exit 1
"$zephon" isam create-lockfile >/dev/null || exit 1
: >rzepe.hlp  # help is installed: no "Help Not Available" box when the screen starts

run=
xvfb=
cleanup() {
  [ -n "$run" ] && kill -9 "$run" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP
start_xvfb .

fail=0
# Starts the run (SIGINT not ignored, as it would be for a background job) and waits for its lock,
# which it takes once its screen is up and just before its endless loop.
start() {
  env --default-signal=INT "$rzephon" --display=sdl spin.tsk 2>err.txt &
  run=$!
  wid=$(timeout 20 xdotool search --sync --name "ZEPHON" | head -n 1)
  if [ -z "$wid" ]; then echo "FAIL: the run's window did not appear"; cat err.txt; exit 1; fi
  i=0
  until "$zephon" locks list | grep -q CUSTOMER; do
    i=$((i + 1))
    if [ $i -gt 200 ]; then echo "FAIL: the run never took its lock"; cat err.txt; exit 1; fi
    sleep 0.05
  done
}
# Waits for the run to end by itself and checks its exit status and that its lock went.
ended() {
  i=0
  while kill -0 "$run" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "FAIL: $1 did not end the run"; kill -9 "$run"; wait "$run"; run=; fail=1; return; fi
    sleep 0.1
  done
  wait "$run"
  rc=$?
  run=
  if [ "$rc" -ne "$2" ]; then echo "FAIL: after $1 the run ended with $rc, not $2"; cat err.txt; fail=1; fi
  if "$zephon" locks list | grep -q CUSTOMER; then echo "FAIL: after $1 the run's lock stayed"; fail=1; fi
}

start
# The screen is painted while the task computes: the window is not left black.
i=0
until "$probe" shown "$wid"; do
  i=$((i + 1))
  if [ $i -gt 50 ]; then echo "FAIL: the window stays black while the task computes"; fail=1; break; fi
  sleep 0.1
done
"$probe" close "$wid"
ended "the close button" 0

start
kill -INT "$run"
ended "SIGINT" 130
grep -q "stopped by SIGINT" err.txt || { echo "FAIL: no message says the run was stopped"; fail=1; }

[ $fail -eq 0 ] && echo "ok: painted while computing; the close button and SIGINT end the run and release its lock"
exit $fail
