#!/bin/sh
# Makes the keyed customer file of the example afresh from customers.csv:
#   make_customers.sh ZEPHON CUSTOMERS.TSK customers.csv make_customers.pl CUST.DAT
set -eu
zephon=$1 task=$2 csv=$3 converter=$4 out=$5
rm -f "$out"
"$zephon" isam create "$out" --task "$task" --unit 1 > /dev/null
perl "$converter" "$csv" | "$zephon" isam load "$out" --task "$task" --unit 1
