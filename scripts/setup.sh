#!/usr/bin/env bash
# A new machine: installs the packages, builds everything and runs the main job: the Cornell box rendered
# through the core's public entry with the path tracer to 256 samples per pixel (cornell_box.exr and .png).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
./build/bin/render_cornell_box bench/cornell_box.json 256 build/cornell_box
