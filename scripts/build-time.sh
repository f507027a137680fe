#!/usr/bin/env bash
# Measures what a fresh CI machine pays: a clean build of everything from a fresh clone and the
# whole test run, with the compiler cache off, then a one-file change rebuilt and relinked.
# Prints wall time and CPU time (user + system, children included) of each step, and the sum.
#
# Usage: scripts/build-time.sh [commit-ish]        (default: HEAD of this checkout)
#   CORES=0,1 scripts/build-time.sh                 pins everything to those cores (taskset),
#                                                   e.g. to see the wall time of a 2-core machine
#   WORK=/some/dir                                  where to clone and build (default: a new
#                                                   folder under /tmp, removed at the end unless
#                                                   KEEP=1)
#   LIMIT_CPU_MIN=45                                exits non-zero when build + tests cost more
# The figure that counts is the CPU time: the wall time depends on what else the machine runs.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
REV=${1:-HEAD}
LIMIT_CPU_MIN=${LIMIT_CPU_MIN:-45}
WORK=${WORK:-$(mktemp -d /tmp/nordelix-build-time.XXXXXX)}
KEEP=${KEEP:-0}
SRC=$WORK/src
BUILD=$WORK/build
[ "$KEEP" = 1 ] || trap 'rm -rf "$WORK"' EXIT

PIN=()
if [ -n "${CORES:-}" ]; then
  PIN=(taskset -c "$CORES")
fi

rev=$(git -C "$ROOT" rev-parse "$REV")
rm -rf "$SRC" "$BUILD"
mkdir -p "$WORK"
git clone -q --no-checkout "$ROOT" "$SRC"
git -C "$SRC" checkout -q "$rev"

export CCACHE_DISABLE=1
export QT_QPA_PLATFORM=offscreen
export BUILD_DIR=$BUILD

# Runs a step under /usr/bin/time; its figures go to $WORK/NAME.time as "wall user sys".
step() {
  local name=$1; shift
  echo "== $name: $*" >&2
  "${PIN[@]}" /usr/bin/time -f '%e %U %S' -o "$WORK/$name.time" "$@"
}

# The same two halves as scripts/test.sh: setup.sh configures and builds, then ctest.
step build "$SRC/scripts/setup.sh" >"$WORK/build.log" 2>&1 || { tail -50 "$WORK/build.log"; exit 1; }
cores=$("${PIN[@]}" nproc)
tests_ok=1
step tests ctest --test-dir "$BUILD" --output-on-failure -j "$cores" --timeout 600 \
  >"$WORK/tests.log" 2>&1 || { tests_ok=0; grep -E "\(Failed\)|\(Timeout\)" "$WORK/tests.log" >&2 || true; }

# A one-file change: a window of the invoice subsystem, then everything that links it.
touch "$SRC/src/invoice/frmsaida.cpp"
step rebuild cmake --build "$BUILD" >"$WORK/rebuild.log" 2>&1

# time puts "Command exited with non-zero status N" before the figures of a failed command.
read -r bw bu bs < <(tail -n1 "$WORK/build.time")
read -r tw tu ts < <(tail -n1 "$WORK/tests.time")
read -r rw ru rs < <(tail -n1 "$WORK/rebuild.time")
awk -v bw="$bw" -v bu="$bu" -v bs="$bs" -v tw="$tw" -v tu="$tu" -v ts="$ts" \
    -v rw="$rw" -v ru="$ru" -v rs="$rs" -v cores="$cores" -v rev="${rev:0:10}" \
    -v limit="$LIMIT_CPU_MIN" -v summary="$(grep -E 'tests passed' "$WORK/tests.log")" '
  function m(s) { return sprintf("%6.1f", s / 60) }
  BEGIN {
    printf "commit %s, %d cores, compiler cache off\n", rev, cores
    printf "%-22s %8s %8s %8s %8s   (minutes)\n", "", "wall", "user", "system", "cpu"
    printf "%-22s %8s %8s %8s %8s\n", "clean build", m(bw), m(bu), m(bs), m(bu + bs)
    printf "%-22s %8s %8s %8s %8s\n", "test run", m(tw), m(tu), m(ts), m(tu + ts)
    printf "%-22s %8s %8s %8s %8s\n", "build + tests", m(bw + tw), m(bu + tu), m(bs + ts), m(bu + bs + tu + ts)
    printf "%-22s %7.1fs %7.1fs %7.1fs %7.1fs\n", "one-file rebuild", rw, ru, rs, ru + rs
    print summary
    cpu = (bu + bs + tu + ts) / 60
    if (cpu > limit) { printf "over the limit: %.1f CPU-minutes > %d\n", cpu, limit; exit 1 }
  }'
[ "$tests_ok" = 1 ] || { echo "some tests failed: $WORK/tests.log" >&2; exit 1; }
