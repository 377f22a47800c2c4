# Sourced by the tests that run rzephon in a directory of their own. short_workdir LINK makes a
# fresh directory under /tmp, points LINK (in the build tree, where a failure can be looked at) to
# it and cds there. The runtime sees the short path: a task is looked for through the DOS form of
# the current directory, which the search cuts at 66 characters, so a deep build tree must not be
# where a task runs.
short_workdir() {
  if [ -L "$1" ]; then rm -rf "$(readlink "$1")"; fi
  rm -rf "$1"
  mkdir -p "$(dirname "$1")"
  real=$(mktemp -d "${TMPDIR:-/tmp}/zephon-e2e.XXXXXX")
  ln -s "$real" "$1"
  cd "$real" || exit 1
}
