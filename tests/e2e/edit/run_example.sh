#!/bin/sh
# Runs the customer list example's script headless in a fresh directory (the example's CUST.DAT
# made afresh from its csv) and checks that the run ends well and that the file holds the customer
# the script inserted and changed, and not the one it deleted.
#   run_example.sh RZEPHON ZEPHON EXAMPLE-SOURCE-DIR WORKDIR
set -eu
rzephon=$1 zephon=$2 src=$3 work=$4
# A fresh directory (no stale scratch file), short enough for the task's DOS path.
. "$(dirname "$0")/../../support/short_workdir.sh"
short_workdir "$work"
"$zephon" asm "$src/customers.txt" -o CUSTOMERS.TSK
"$zephon" env asm "$src/env.txt" -o ZEPENV.DAT
cp "$src/quorell.cfg" "$src/customers.script" .
"$src/make_customers.sh" "$zephon" CUSTOMERS.TSK "$src/customers.csv" "$src/make_customers.pl" CUST.DAT > /dev/null
"$rzephon" --display=headless --script customers.script --trace trace.txt CUSTOMERS.TSK
dump=$("$zephon" isam dump CUST.DAT --task CUSTOMERS.TSK --unit 1)
echo "$dump" | grep -q '"Dr Ruth Benami' || { echo "the inserted and changed customer is missing" >&2; exit 1; }
if echo "$dump" | grep -q '"Amit Golan'; then echo "the deleted customer is still there" >&2; exit 1; fi
