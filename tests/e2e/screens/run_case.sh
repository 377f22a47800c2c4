#!/bin/sh
# Runs one screen task headless: assembles the task and the environment file in a fresh directory,
# runs rzephon with the script, and checks the exit code and that every expected line is in the
# field dump.
#   run_case.sh RZEPHON ZEPHON TASK.txt ENV.txt SCRIPT EXPECTED WORKDIR
set -eu
rzephon=$1 zephon=$2 task=$3 env=$4 script=$5 expected=$6 work=$7
. "$(dirname "$0")/../../support/short_workdir.sh"
short_workdir "$work"
"$zephon" asm "$task" -o CASE.TSK
"$zephon" env asm "$env" -o ZEPENV.DAT
printf 'screens e2e\n\n\n\n FPATH=\n VARN=\n ZEPENV=ZEPENV.DAT\n' > quorell.cfg
status=0
"$rzephon" --display=headless --script "$script" --trace trace.txt --dump-fields dump.txt CASE.TSK || status=$?
if [ "$status" -ne 0 ]; then
    echo "rzephon ended with $status; the trace is $work/trace.txt" >&2
    exit 1
fi
missing=0
while IFS= read -r line; do
    case "$line" in ''|'#'*) continue ;; esac
    if ! grep -Fxq -- "$line" dump.txt; then
        echo "missing from the field dump: $line" >&2
        missing=1
    fi
done < "$expected"
[ "$missing" -eq 0 ] || { echo "--- dump.txt" >&2; cat dump.txt >&2; exit 1; }
