# Sourced by the tests that run under Xvfb. start_xvfb WORKDIR starts a private X server and
# exports DISPLAY (and silent audio); stop_xvfb ends it. Without Xvfb or xdotool (Debian packages
# xvfb and xdotool, in the Makefile's PACKAGES) the test fails.
for tool in Xvfb xdotool; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "FAIL: $tool is not installed (Debian packages xvfb and xdotool)"
    exit 1
  fi
done
xvfb=

start_xvfb() {
  # Xvfb picks a free display number itself and writes it out: tests running at once never meet.
  rm -f "$1/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/xvfb.display" >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  i=0
  until [ -s "$1/xvfb.display" ]; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "FAIL: Xvfb did not start"; cat "$1/xvfb.log"; exit 1; fi
    sleep 0.1
  done
  export DISPLAY=":$(cat "$1/xvfb.display")" SDL_AUDIODRIVER=dummy
}

stop_xvfb() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
