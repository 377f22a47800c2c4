#!/bin/sh
# Prints a screen report from the report viewer on a real CUPS queue: a cupsd of our own on a
# private configuration directory and port, with a queue whose backend appends every job to a
# file; then checks that the report arrived there as PDF. Usage: cups_print_test.sh RZEPHON ZEPHON SRCDIR
set -u
rzephon=$1 zephon=$2 src=$3
work=$(mktemp -d) || exit 1
chmod 755 "$work"  # the backend runs as the lp user
cupsd_pid=
cleanup() {
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/cups/log/error_log" ] && tail -20 "$work/cups/log/error_log" >&2; exit 1; }

command -v cupsd >/dev/null || PATH=$PATH:/usr/sbin
command -v cupsd >/dev/null || fail "cupsd is not installed (Debian package cups)"
command -v lpadmin >/dev/null || fail "lpadmin is not installed (Debian package cups-client)"

root=$work/cups
mkdir -p "$root/spool" "$root/cache" "$root/log" "$root/state" "$root/bin/backend" "$work/out"
chmod 777 "$work/out"
# The stock helpers, plus a backend that writes the job to the file its URI names.
for d in /usr/lib/cups/*; do [ "$(basename "$d")" = backend ] || ln -s "$d" "$root/bin/"; done
cat > "$root/bin/backend/tofile" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct tofile "Unknown" "Job to a file"'; exit 0; fi
out=${DEVICE_URI#tofile:}
if [ -n "${6:-}" ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
BACKEND
chmod 755 "$root/bin/backend/tofile"
cat > "$root/cups-files.conf" <<FILES
FileDevice Yes
ServerRoot $root
RequestRoot $root/spool
CacheDir $root/cache
StateDir $root/state
TempDir $root/spool
ErrorLog $root/log/error_log
AccessLog $root/log/access_log
PageLog $root/log/page_log
ServerBin $root/bin
DataDir /usr/share/cups
FILES

# A free port: try a few from one derived from our pid.
port=$((20000 + $$ % 20000))
for attempt in 1 2 3 4 5; do
  cat > "$root/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
  cupsd -f -c "$root/cupsd.conf" -s "$root/cups-files.conf" &
  cupsd_pid=$!
  export CUPS_SERVER=127.0.0.1:$port
  for i in $(seq 50); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    kill -0 "$cupsd_pid" 2>/dev/null || break
    sleep 0.1
  done
  lpstat -r 2>/dev/null | grep -q 'is running' && break
  kill "$cupsd_pid" 2>/dev/null; wait "$cupsd_pid" 2>/dev/null; cupsd_pid=
  port=$((port + 1))
done
[ -n "$cupsd_pid" ] || fail "cupsd could not be started on a private port"

lpadmin -p zephon-test -v "tofile:$work/out/job.out" -E -m raw 2>/dev/null || fail "lpadmin cannot add the queue"
lpadmin -p other-queue -v "tofile:$work/out/other.out" -E -m raw 2>/dev/null || fail "lpadmin cannot add a second queue"
lpadmin -d zephon-test || fail "lpadmin cannot make the queue the default"

cd "$work" || exit 1
"$zephon" env asm "$src/env.txt" -o ZEPENV.DAT >/dev/null || fail "env asm"
"$zephon" asm "$src/cups_report.txt" -o CUPS.TSK >/dev/null || fail "asm"
printf 'print e2e\n\n\n\n FPATH=\n VARN=\n ZEPENV=ZEPENV.DAT\n' > quorell.cfg
: > rzepe.hlp  # help is installed: no "Help Not Available" box
# SCREEN, OK; in the viewer File, Exit: the queue list offers the default first; Print.
printf 'key Down\nanswer OK\nkey Alt+F\nkey E\nexpect-box "Printer queue"\nanswer Print\n' > script.txt
"$rzephon" --display=headless --script script.txt --trace trace.txt CUPS.TSK
rc=$?
[ $rc -eq 0 ] || { cat trace.txt >&2; fail "rzephon exited with $rc"; }

for i in $(seq 100); do [ -s out/job.out ] && break; sleep 0.1; done
[ -s out/job.out ] || fail "nothing arrived on the queue"
[ ! -e out/other.out ] || fail "the job went to the other queue"
head -c 5 out/job.out | grep -q '%PDF-' || fail "the job is not a PDF"
text=$(pdftotext out/job.out - 2>/dev/null) || fail "pdftotext cannot read the job"
echo "$text" | grep -q 'CUPS REPORT' || fail "the job lacks the report's title: $text"
echo "$text" | grep -q 'printed through lp' || fail "the job lacks the report's line: $text"
ls T0*.ATR T0*.PRN 2>/dev/null && fail "the report's files were not removed"
echo "PASS: the report arrived on the CUPS queue as PDF"
