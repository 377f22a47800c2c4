#!/bin/sh
# Runs every benchmark program of the build given as $1 (default: build).
set -e
build=${1:-build}
for b in $(find "$build/bench" -type f -perm -u+x -name 'bench_*' | sort); do
  echo "== $b"
  "$b" --benchmark_min_time=0.2
done
