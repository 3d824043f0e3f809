#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the tools need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  clang libclang-rt-14-dev
  # the stacks that a hung test prints (core/framework/testing/thread_stacks.h, drive_program.sh), and the
  # thread checker's symbolizer (cmake/tsan_symbolizer.cpp)
  gdb llvm
  libgtest-dev libgmock-dev libbenchmark-dev libnoise-dev
  libembree-dev libtbb-dev
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-thread-dev libboost-regex-dev
  libboost-iostreams-dev libboost-serialization-dev libboost-date-time-dev libboost-random-dev
  libboost-program-options-dev
  libwxgtk3.2-dev libgtk-3-dev libgl-dev libglu1-mesa-dev libglew-dev mesa-utils libgl1-mesa-dri
  libopenvdb-dev libblosc-dev libopenexr-dev libimath-dev
  libopenimageio-dev
  libassimp-dev assimp-testmodels
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev libfreetype-dev fonts-dejavu-core
  xvfb xauth xdotool openbox
  imagemagick python3-pil
  ruby ruby-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
