#!/usr/bin/env bash
# A new machine: installs the packages, builds everything and runs the main job (for now the object
# model's serializer benchmark).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
./build/object_model/iface_benchmark
