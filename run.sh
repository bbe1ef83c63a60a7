#!/usr/bin/env bash
# Builds the system and runs the main job: translate, link and bind the
# sample program, then run it.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
cd examples
../build/bin/qentt hello.qnt
./hello
