#!/bin/sh
# Every tracked .cpp and .h is formatted with the repository's .clang-format. Lists the files that
# are not and fails; `clang-format -i <file>` mends one.
# Usage: check_format.sh [source-root]
root=${1:-$(dirname "$0")/../..}
cd "$root" || exit 2

format=$(command -v clang-format-14 || command -v clang-format)
if [ -z "$format" ]; then
    echo "check_format: clang-format not found (make deps installs it)" >&2
    exit 2
fi

list=$(mktemp) && report=$(mktemp) || exit 2
trap 'rm -f "$list" "$report"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h' >"$list"
else
    find src apps tests bench fuzz examples \( -name '*.cpp' -o -name '*.h' \) -print0 >"$list"
fi
if [ ! -s "$list" ]; then
    echo "check_format: no sources found under $(pwd)" >&2
    exit 2
fi

xargs -0 "$format" --dry-run -Werror <"$list" >"$report" 2>&1
status=$?
bad=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' "$report" | sort -u)
if [ $status -ne 0 ] || [ -n "$bad" ]; then
    if [ -n "$bad" ]; then
        echo "check_format: not formatted with .clang-format (run clang-format -i on them):"
        echo "$bad" | sed 's/^/  /'
    else
        cat "$report"
    fi
    exit 1
fi
echo "check_format: $(tr -cd '\0' <"$list" | wc -c) files formatted"
