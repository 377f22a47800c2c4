#!/bin/sh
# The demonstration run by `make demo`, given the build directory as $1: the tool box on a first
# task, a task that computes a loan table, a price list in an SQLite database, the window system's
# own demonstrations, and the order-entry application — in a real window when a display is
# available, otherwise driven headless by its script with screenshots — and how to open it in a
# browser.
set -e
build=$(cd "${1:-build}" && pwd)
zephon=$build/apps/zephon/zephon
rzephon=$build/apps/rzephon/rzephon
pelnar=$build/apps/pelnar/pelnar

section() { printf '\n==== %s\n\n' "$1"; }

section "Conversions of a sample field table (stored bytes, working value, display text)"
"$build/examples/conversions/zephon-conversions"

section "The tool box: examples/first_task/first_task.txt assembled, disassembled and checked"
"$zephon" dis "$build/examples/first_task/FIRST.TSK"
"$zephon" check "$build/examples/first_task/FIRST.TSK"

section "A task without screens: the loan table, its fields dumped when the run ends"
(cd "$build/examples/loan" && "$rzephon" --display=headless --dump-fields /dev/stdout LOAN.TSK)

section "External routines: a task calls the example routine server udrdemo, which the runtime starts"
(cd "$build/examples/udr_server" && "$rzephon" --display=headless --dump-fields /dev/stdout UDRDEMO.TSK)

section "SQL: a price list in its embedded SQLite database (the statements, the trace, the fields)"
(cd "$build/examples/price_list" && "$zephon" sql dis PRICES.TSK &&
  "$rzephon" --display=headless --dump-fields /dev/stdout --trace sql-trace.txt PRICES.TSK && grep '^sql' sql-trace.txt)

section "The window system: a demonstration and the standard controls, headless with screenshots"
"$build/examples/pm_demo/pm_demo" --display=headless --screenshot "$build/examples/pm_demo/pm-demo.png"
(cd "$build/examples/pm_controls_demo" && ./pm_controls_demo --display=headless --script demo.script)
echo "Screenshots: $build/examples/pm_demo/pm-demo.png $build/examples/pm_controls_demo/controls-demo.png"

section "The order-entry application"
cd "$build/examples/entry_screen"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Type into the fields; Tab and Enter move on, Esc leaves the task."
  "$rzephon" --display=sdl ENTRY.TSK
else
  echo "No display: the application is driven by entry.script."
  "$rzephon" --display=headless --script entry.script ENTRY.TSK
  echo "Screenshots: $(ls "$PWD"/*.png | tr '\n' ' ')"
fi

section "The order-entry application in a browser"
echo "Serve it on the web display and open the address it prints (with its token) in a browser:"
echo "  cd $build/examples/entry_screen && $rzephon --display=web ENTRY.TSK"
echo "For many users, with logins and a runtime process per session: zephon serve (docs/web.md)."

section "The examples' program group installed as a desktop menu (pelnar, into a temporary XDG home)"
home=$(mktemp -d)
(cd "$build/examples/program_group" &&
  ZEPHON_DRIVES="C=$build/examples" XDG_DATA_HOME="$home/share" XDG_CONFIG_HOME="$home/config" \
  PATH="$build/apps/rzephon:$PATH" "$pelnar" -FPGMLST)
find "$home" -type f | sort | while read -r f; do printf -- '--- %s\n' "$f"; cat "$f"; done
rm -rf "$home"
