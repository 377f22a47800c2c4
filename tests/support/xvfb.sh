# Sourced by the tests that drive a real sdl window: start_xvfb WORKDIR starts Xvfb on a display
# number it picks itself (so that runs side by side never race for one), exports DISPLAY and
# SDL_AUDIODRIVER=dummy and sets $xvfb to its pid. Fails when Xvfb or xdotool is missing (make test
# installs them).
start_xvfb() {
  for tool in Xvfb xdotool; do
    if ! command -v $tool >/dev/null 2>&1; then
      echo "FAIL: $tool is not installed (Debian packages xvfb and xdotool)"
      exit 1
    fi
  done
  rm -f "$1/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  i=0
  n=
  while [ -z "$n" ]; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "FAIL: Xvfb did not start"; cat "$1/xvfb.log"; exit 1; fi
    sleep 0.1
    n=$(head -n 1 "$1/display" 2>/dev/null)
  done
  export DISPLAY=":$n" SDL_AUDIODRIVER=dummy
}
