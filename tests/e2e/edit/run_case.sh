#!/bin/sh
# Runs one browse case headless: assembles the task with the case's window height and First
# routine, makes the keyed customer file with RECORDS customers (numbers 10, 20, ...), runs rzephon
# with the script, and compares what dump-edit wrote with the expected rows and the field dump
# and checks the data file afterwards: its structure, the number of customers it holds and, when
# given, a name that must be in it.
#   run_case.sh RZEPHON ZEPHON TASK.txt ENV.txt HEIGHT FIRST RECORDS SCRIPT EXPECTED-ROWS WORKDIR
#               RECORDS-AFTER [NAME]
set -eu
rzephon=$1 zephon=$2 task=$3 env=$4 height=$5 first=$6 records=$7 script=$8 expected=$9 work=${10} after=${11} name=${12:-}
# A fresh directory (no stale scratch file), short enough for the task's DOS path.
. "$(dirname "$0")/../../support/short_workdir.sh"
short_workdir "$work"
sed "s/@HEIGHT@/$height/; s/@FIRST@/$first/" "$task" > case.txt
"$zephon" asm case.txt -o CASE.TSK
"$zephon" env asm "$env" -o ZEPENV.DAT
printf 'edit e2e\n\n\n\n FPATH=\n VARN=\n ZEPENV=ZEPENV.DAT\n' > quorell.cfg
"$zephon" isam create CUST.DAT --task CASE.TSK --unit 1 > /dev/null
# Each record image: the number (32 bits, little-endian), the name (12 bytes and a terminating zero).
perl -e 'for $i (1..$ARGV[0]) { print pack("l<", $i * 10), pack("A12", sprintf("Cust%03d", $i)), "\0" }' "$records" \
    | "$zephon" isam load CUST.DAT --task CASE.TSK --unit 1 > /dev/null
status=0
"$rzephon" --display=headless --script "$script" --trace trace.txt --dump-fields fields.txt CASE.TSK || status=$?
if [ "$status" -ne 0 ]; then
    echo "rzephon ended with $status; the trace is $work/trace.txt" >&2
    exit 1
fi
if ! diff -u "$expected" rows.txt >&2; then
    echo "the rows shown differ from $expected" >&2
    exit 1
fi
"$zephon" isam verify CUST.DAT --task CASE.TSK --unit 1 > /dev/null
count=$("$zephon" isam stat CUST.DAT | sed -n 's/^records *\([0-9]*\)$/\1/p')
[ "$count" = "$after" ] || { echo "CUST.DAT holds $count records, not $after" >&2; exit 1; }
if [ -n "$name" ] && ! "$zephon" isam dump CUST.DAT --task CASE.TSK --unit 1 | grep -Fq "\"$name"; then
    echo "CUST.DAT has no customer named $name" >&2
    exit 1
fi
