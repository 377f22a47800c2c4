#!/bin/sh
# The demonstration run by `make demo`, given the build directory as $1: the tool box on a first
# task, a task that computes a loan table, a price list in an SQLite database, the window system's
# own demonstrations, and the order-entry application started from its menu file behind a password
# line — in a real window when a display is available, otherwise driven headless by its script with
# screenshots — and how to open it in a browser.
set -e
build=$(cd "${1:-build}" && pwd)
examples=$(cd "$(dirname "$0")" && pwd)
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

section "Reports: the invoice list with two break levels, page heads and feet, as PDF and in the viewer"
(
  cd "$build/examples/invoices"
  rm -f T0*.PDF T0*.PRN
  "$rzephon" --display=headless --script pdf.script INVOICES.TSK
  mv "$(ls -t T0*.PDF | head -n 1)" invoices.pdf
  rm -f T0*.PRN
  pdftoppm -r 80 -f 1 -l 1 -png -singlefile invoices.pdf invoices-page1
  # The viewer's Exit offers the CUPS queues; the demo leaves them out.
  CUPS_SERVER=127.0.0.1:1 "$rzephon" --display=headless --script viewer.script INVOICES.TSK
  echo "PDF: $PWD/invoices.pdf ($(pdfinfo invoices.pdf | sed -n 's/^Pages: *//p') pages)"
  echo "Page 1: $PWD/invoices-page1.png  The viewer: $PWD/invoices-viewer.png"
)

section "The order-entry application, started from its menu behind a password line"
cd "$build/examples/entry_screen"
# The users file: one user, "demo" with the general password "zephon", work code 5.
rm -f pass.usr
printf 'demo\nzephon\n' | "$zephon" users add pass.usr --work 5 --remark "Demo user"
"$zephon" users list pass.usr
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Sign on with the user password demo and the general password zephon, then choose"
  echo "\"Enter orders\" (arrows and Enter; F6 goes to the next menu window). In the task Tab and"
  echo "Enter move on and Esc leaves it; close the welcome window to end."
  "$rzephon" --display=sdl ENTRY.MNU
else
  echo "No display: the application is driven by menu.script."
  "$rzephon" --display=headless --script menu.script --trace menu-trace.txt ENTRY.MNU
  grep -E '^(menu line|password)' menu-trace.txt
  echo "Screenshots: $(ls "$PWD"/menu-*.png | tr '\n' ' ')"
fi

section "The order-entry application in a browser"
echo "Serve it on the web display and open the address it prints (with its token) in a browser:"
echo "  cd $build/examples/entry_screen && $rzephon --display=web ENTRY.TSK"
echo "For many users, with logins and a runtime process per session: zephon serve (docs/web.md)."

section "A browse window over a keyed customer file (paging, locate, insert, update, delete, exit)"
# A fresh customer file each time: the script changes it.
(cd "$build/examples/customers" &&
  "$examples/customers/make_customers.sh" "$zephon" CUSTOMERS.TSK "$examples/customers/customers.csv" \
    "$examples/customers/make_customers.pl" CUST.DAT > /dev/null &&
  rm -f list.txt && "$rzephon" --display=headless --script customers.script CUSTOMERS.TSK && cat list.txt &&
  echo "Screenshots: $(ls "$PWD"/customers-*.png | tr '\n' ' ')")

section "The examples' program group installed as a desktop menu (pelnar, into a temporary XDG home)"
home=$(mktemp -d)
(cd "$build/examples/program_group" &&
  ZEPHON_DRIVES="C=$build/examples" XDG_DATA_HOME="$home/share" XDG_CONFIG_HOME="$home/config" \
  PATH="$build/apps/rzephon:$PATH" "$pelnar" -FPGMLST)
find "$home" -type f | sort | while read -r f; do printf -- '--- %s\n' "$f"; cat "$f"; done
rm -rf "$home"
