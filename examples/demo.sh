#!/bin/sh
# The demonstration run by `make demo`, given the build directory as $1.
set -e
build=${1:-build}
echo "The demonstration is not built yet." >&2
exit 1
