#!/usr/bin/env bash
# The failure-path times of two builds side by side:
#   bench/failure_paths.sh OLD_BUILD NEW_BUILD [--real N] [NAME-SUBSTRING]
# Each build is a tree configured with TARNEL_BENCH=ON (scripts/bench makes build/rel);
# an older commit's tree can be made with `git worktree add` and the same cmake lines.
# A build without bench/link_failure_bench is named and left out.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OLD_BUILD NEW_BUILD [--real N] [NAME-SUBSTRING]" >&2; exit 2; }
old=$1 new=$2
shift 2
for build in "$old" "$new"; do
  echo "== $build"
  if [ -x "$build/bench/link_failure_bench" ]; then
    "$build/bench/link_failure_bench" "$@"
  else
    echo "(no bench/link_failure_bench in $build)"
  fi
done
