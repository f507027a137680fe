#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo installation (kept between runs)
# and starts Nordelix on it. Usage: scripts/run.sh [installation folder]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
export BUILD_DIR
SETUP_RAPIDO=1 "$ROOT/scripts/setup.sh" --target Nordelix TarvonelBkp standin_uninfe standin_comandos
DEMO=${1:-${XDG_DATA_HOME:-$HOME/.local/share}/nordelix-demo}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "Nordelix é um programa de janelas e não há tela (DISPLAY) disponível." >&2
  echo "Rode numa sessão gráfica, ou com: xvfb-run -a $0 $*" >&2
  exit 1
fi
# The preparation fills only what the demo lacks and keeps the rest; it runs again when the
# program was built anew since the last one (a new build may fill more) or the demo's databases
# are not there. `Nordelix --preparar-demo FOLDER` fills it again at any time.
PREPARADA=$DEMO/.preparada
if ! [ "$PREPARADA" -nt "$BUILD_DIR/Nordelix" ] || ! [ -f "$DEMO/dados/dados.mdb" ] ||
   ! [ -d "$DEMO/programa" ]; then
  "$BUILD_DIR/Nordelix" --preparar-demo "$DEMO"
  touch "$PREPARADA"
fi
cp -f "$BUILD_DIR/TarvonelBkp" "$DEMO/programa/TarvonelBkp" 2>/dev/null || true
export NORDELIX_PROGRAM_DIR="$DEMO/programa"
# The demo has no signing monitor and no command-file monitor: their stand-ins answer in their
# place (every NF-e authorised; PDFs made) while Nordelix runs. --preparar-demo made their folders
# and set the DANFE to the command-file route.
# NORDELIX_ATRASO_MONITOR=SECONDS makes every answer of the signing monitor's stand-in come that
# long after its request (the late road: longer than the program's wait).
ATRASO=${NORDELIX_ATRASO_MONITOR:-0}
case $ATRASO in
  ''|*[!0-9]*) echo "NORDELIX_ATRASO_MONITOR deve ser um número de segundos: $ATRASO" >&2; exit 1 ;;
esac
# NORDELIX_ATRASO_EVENTOS_MONITOR=SECONDS gives the answers to a manifest's or CT-e's events a
# delay of their own (the other answers keep NORDELIX_ATRASO_MONITOR's).
ATRASO_EVENTOS=()
if [ -n "${NORDELIX_ATRASO_EVENTOS_MONITOR:-}" ]; then
  case $NORDELIX_ATRASO_EVENTOS_MONITOR in
    *[!0-9]*) echo "NORDELIX_ATRASO_EVENTOS_MONITOR deve ser um número de segundos: $NORDELIX_ATRASO_EVENTOS_MONITOR" >&2; exit 1 ;;
    *) ATRASO_EVENTOS=(--atraso-eventos "$NORDELIX_ATRASO_EVENTOS_MONITOR") ;;
  esac
fi
# NORDELIX_LIBERA_MONITOR=1 makes the stand-in let every NF-e (and NF-e cancellation) out of its
# processing folder as soon as it is sent, before the authority's answer.
LIBERA=()
[ "${NORDELIX_LIBERA_MONITOR:-0}" = 1 ] && LIBERA=(--libera)
# NORDELIX_EVENTOS_MONITOR=STATUS gives every answer to a manifest's or CT-e's event (cancellation,
# closing, letter) that status: 215 makes the authority refuse them.
EVENTOS=()
if [ -n "${NORDELIX_EVENTOS_MONITOR:-}" ]; then
  case $NORDELIX_EVENTOS_MONITOR in
    [0-9][0-9][0-9]) EVENTOS=(--eventos "$NORDELIX_EVENTOS_MONITOR") ;;
    *) echo "NORDELIX_EVENTOS_MONITOR deve ser um status de três dígitos: $NORDELIX_EVENTOS_MONITOR" >&2; exit 1 ;;
  esac
fi
# NORDELIX_ARQUIVA_MONITOR=0 makes the stand-in write each NF-e's, manifest's and CT-e's answer
# (and their events') into the return folder and file no authorised copy, as some monitors do.
SEM_ARQUIVO=()
[ "${NORDELIX_ARQUIVA_MONITOR:-1}" = 0 ] && SEM_ARQUIVO=(--sem-arquivo)
"$BUILD_DIR/standin_uninfe" --atraso "$ATRASO" "${ATRASO_EVENTOS[@]}" "${LIBERA[@]}" "${EVENTOS[@]}" "${SEM_ARQUIVO[@]}" "$DEMO/programa" >"$DEMO/standin_uninfe.log" 2>&1 &
UNINFE=$!
"$BUILD_DIR/standin_comandos" "$DEMO/programa/AcbrMonitorPlus" "$DEMO/programa/pdf" >"$DEMO/standin_comandos.log" 2>&1 &
COMANDOS=$!
trap 'kill $UNINFE $COMANDOS 2>/dev/null || true' EXIT
"$BUILD_DIR/Nordelix"
