# Sourced by the tests that drive a real window. start_xvfb WORKDIR starts Xvfb on a display
# number it picks itself (written to fd 3, so that runs side by side never race for one), exports
# DISPLAY and SDL_AUDIODRIVER and leaves the server's pid in $xvfb. A missing Xvfb or xdotool fails
# the test: make test installs both.
start_xvfb() {
  for tool in Xvfb xdotool; do
    command -v $tool >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (Debian packages xvfb and xdotool)"; exit 1; }
  done
  rm -f "$1/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  i=0
  n=
  while [ -z "$n" ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && { echo "FAIL: Xvfb did not start"; cat "$1/xvfb.log"; exit 1; }
    sleep 0.1
    n=$(head -n 1 "$1/display" 2>/dev/null)
  done
  export DISPLAY=":$n" SDL_AUDIODRIVER=dummy
}
