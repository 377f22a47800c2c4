#!/bin/sh
# Runs the README's "First steps" exactly as a reader pastes them: the block's own PATH line is
# pointed at this build, HOME at a scratch directory; the run must dump the sum it promises.
#   run_first_steps.sh README.md BUILD_DIR WORKDIR
set -eu
readme=$1 build=$2 work=$3
. "$(dirname "$0")/../../support/short_workdir.sh"
short_workdir "$work"
work=$real
mkdir -p "$work/home"
steps="$work/steps.sh"
awk '/^## First steps/ { inside = 1 } inside && /^```sh$/ { grab = 1; next } grab && /^```$/ { exit } grab' \
    "$readme" > "$steps"
[ -s "$steps" ] || { echo "FAIL: no First steps block in $readme"; exit 1; }
out=$(cd "$build" && cd .. && HOME="$work/home" PATH="$build/apps/rzephon:$build/apps/zephon:$PATH" \
      sh -e "$steps" 2>&1) || { echo "FAIL: the steps stopped:"; echo "$out"; exit 1; }
echo "$out" | grep -Fq 'field 3 SUM I "  28"' || { echo "FAIL: no sum in:"; echo "$out"; exit 1; }
echo "ok: the README's first steps run as written"
