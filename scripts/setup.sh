#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only the missing ones),
# then configures and builds into ./build. Sourced by run.sh and test.sh.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

PACKAGES=(
  g++ cmake ninja-build ccache mold pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsqlite3-dev libzip-dev zlib1g-dev libcurl4-openssl-dev libpugixml-dev libxml2-dev libxlsxwriter-dev libfreexl-dev
  libgtest-dev libgmock-dev
  xvfb xauth fonts-dejavu-core
  python3 python3-aiosmtpd libxml2-utils zip unzip
  # The other zip readers every archive the tests write must open: 7-Zip and bsdtar.
  p7zip-full libarchive-tools
  qpdf poppler-utils fonts-urw-base35 openssl
  # What the running program hands documents to (run.sh): the desktop's opener and a small PDF
  # viewer, so that "Não foi possível abrir o PDF" does not greet a fresh machine.
  xdg-utils mupdf
  # What the benches drive: the start-up bench clicks through a virtual display, and GNU time
  # gives the processor time of what a step started.
  xdotool time
)

# The packages are checked again only when the list (this script) or what is installed (dpkg's
# database) changed since the last check that found them all: one query costs a noticeable part
# of a second at every start.
[ -d "$BUILD_DIR" ] || mkdir -p "$BUILD_DIR"
PACOTES_OK=$BUILD_DIR/.setup-pacotes-ok
DPKG_STATUS=${DPKG_STATUS:-/var/lib/dpkg/status}
if ! [ "$PACOTES_OK" -nt "${BASH_SOURCE[0]}" ] || ! [ "$PACOTES_OK" -nt "$DPKG_STATUS" ]; then
  # One query for the whole list (a query per package costs a second at every start).
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
  missing=()
  for p in "${PACKAGES[@]}"; do
    [[ $'\n'"$installed"$'\n' == *$'\n'"$p install ok installed"$'\n'* ]] || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Instalando pacotes: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  touch "$PACOTES_OK"
fi

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Paths relative to the checkout, so that another clone of the project reuses the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# The precompiled header changes its timestamp on every clean build; let ccache ignore that.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

# A build folder this checkout already configured needs no configure step: ninja runs cmake
# again by itself when a CMakeLists.txt or a globbed source folder changes. run.sh asks for
# that shortcut (SETUP_RAPIDO=1) to reach the login quickly; test.sh and CI always configure.
configurado=0
if [ "${SETUP_RAPIDO:-0}" = 1 ] && [ -f "$BUILD_DIR/build.ninja" ] &&
   grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$ROOT" "$BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
  configurado=1
fi
if [ "$configurado" = 0 ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi

# With the shortcut, the build itself is skipped when nothing changed since the last build of
# the same targets succeeded: no file or folder of the checkout (a folder's time changes when a
# file is added or removed), no installed package and no build configuration is newer than the
# mark taken when that build started, and every target named is there. Otherwise ninja decides.
alvos="$*"
FEITO=$BUILD_DIR/.setup-feito${alvos//[^A-Za-z0-9_]/_}
if [ "$configurado" = 1 ] && [ "$FEITO" -nt "$DPKG_STATUS" ] && [ "$FEITO" -nt "$BUILD_DIR/build.ninja" ]; then
  completo=1
  alvo=0
  for a in "$@"; do
    if [ "$a" = --target ]; then
      alvo=1
    elif [[ "$a" == -* ]]; then
      alvo=0
    elif [ "$alvo" = 1 ] && ! [ -x "$BUILD_DIR/$a" ]; then
      completo=0
    fi
  done
  if [ "$completo" = 1 ] &&
     [ -z "$(find "$ROOT" \( -path "$BUILD_DIR" -o -path "$ROOT/.git" \) -prune -o -newer "$FEITO" -print -quit)" ]; then
    exit 0
  fi
fi
touch "$FEITO.novo"
if cmake --build "$BUILD_DIR" "$@"; then
  mv -f "$FEITO.novo" "$FEITO"
else
  rm -f "$FEITO.novo" "$FEITO"
  exit 1
fi
