#!/usr/bin/env bash
# Times scripts/run.sh from its start to the login window when nothing changed (the build up to
# date, the demo already prepared): each run is started on a virtual display and stopped as soon
# as the window "Login" is there. Prints, per run, the wall time and the processor time (user +
# system of run.sh and of everything it started, up to that moment: the part that does not
# depend on other work running on the machine), then the median of each, and the same two
# figures for the parts: the set-up's check (setup.sh as run.sh calls it), the demo's preparation
# (kept between runs, checked again at each start) and the program's own start (Nordelix alone
# to its login).
#
# Usage: bench/bench_inicio.sh [runs]          (default 5; needs Xvfb, xdotool and GNU time)
#   DEMO=/some/folder bench/bench_inicio.sh    the demo folder (default: a new temporary one)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
export BUILD_DIR
RUNS=${1:-5}
for p in Xvfb xdotool /usr/bin/time; do
  command -v "$p" >/dev/null || { echo "bench_inicio: falta o programa $p" >&2; exit 1; }
done
TMP=$(mktemp -d /tmp/nordelix-bench-inicio.XXXXXX)
DEMO=${DEMO:-$TMP/demo}
XVFB=""
cleanup() {
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

# A display of its own, the size of the laptop the clerk uses.
for n in $(seq 90 140); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
  Xvfb ":$n" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB=$!
  export DISPLAY=":$n"
  break
done
for _ in $(seq 100); do
  xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.05
done

ticks=$(getconf CLK_TCK)
now_ms() { date +%s%3N; }

# Processor time in ms of a process and of its children it has waited for, plus (recursively)
# of its live children.
cpu_tree_ms() {
  local pid=$1 total=0 stat rest f
  if stat=$(cat "/proc/$pid/stat" 2>/dev/null); then
    rest=${stat##*) }
    read -r -a f <<<"$rest"
    # After the name: state is field 3; utime, stime, cutime, cstime are fields 14-17.
    total=$(( (f[11] + f[12] + f[13] + f[14]) * 1000 / ticks ))
  fi
  local c
  for c in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    total=$(( total + $(cpu_tree_ms "$c") ))
  done
  echo "$total"
}

wait_login() {
  # Polls for the login window; prints the wall ms from start and the tree's CPU ms then.
  local pid=$1 start=$2
  for _ in $(seq 2000); do
    if xdotool search --onlyvisible --name '^Login$' >/dev/null 2>&1; then
      echo "$(( $(now_ms) - start )) $(cpu_tree_ms "$pid")"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "o programa terminou antes do login" >&2; return 1; }
    sleep 0.01
  done
  echo "o login não apareceu" >&2
  return 1
}

stop_tree() {
  local pid=$1 c
  for c in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    stop_tree "$c"
  done
  kill "$pid" 2>/dev/null || true
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2] + a[NR/2+1]) / 2)}'; }

# First run: builds what is out of date and prepares the demo; not counted.
"$ROOT/scripts/run.sh" "$DEMO" >"$TMP/primeira.log" 2>&1 &
pid=$!
wait_login "$pid" "$(now_ms)" >/dev/null
stop_tree "$pid"
wait "$pid" 2>/dev/null || true

measure() {
  # measure login|fim NAME COMMAND...: RUNS runs of a command timed to the login, or to its end.
  local mode=$1 name=$2 walls=() cpus=()
  shift 2
  for i in $(seq "$RUNS"); do
    local start pid out
    if [ "$mode" = fim ]; then
      start=$(now_ms)
      /usr/bin/time -f '%U %S' -o "$TMP/time" "$@" >"$TMP/run.log" 2>&1
      read -r u s <"$TMP/time"
      out="$(( $(now_ms) - start )) $(awk -v u="$u" -v s="$s" 'BEGIN {printf "%d", (u + s) * 1000}')"
    else
      start=$(now_ms)
      "$@" >"$TMP/run.log" 2>&1 &
      pid=$!
      out=$(wait_login "$pid" "$start")
      stop_tree "$pid"
      wait "$pid" 2>/dev/null || true
    fi
    read -r w c <<<"$out"
    walls+=("$w")
    cpus+=("$c")
    printf '%-10s run %d: %5d ms wall, %5d ms CPU\n' "$name" "$i" "$w" "$c"
  done
  printf '%-10s median: %5d ms wall, %5d ms CPU\n' "$name" \
    "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${cpus[@]}" | median)"
}

measure login run.sh "$ROOT/scripts/run.sh" "$DEMO"
measure fim setup.sh env SETUP_RAPIDO=1 "$ROOT/scripts/setup.sh" --target Nordelix TarvonelBkp standin_uninfe standin_comandos
measure fim preparar "$BUILD_DIR/Nordelix" --preparar-demo "$DEMO"
measure login Nordelix env NORDELIX_PROGRAM_DIR="$DEMO/programa" "$BUILD_DIR/Nordelix"
