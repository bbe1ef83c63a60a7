#!/usr/bin/env bash
# Builds the system and runs the main job: translate the sample program and
# show what the translator made of it.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
cd examples
../build/bin/qentt -c hello.qnt
cat hello.u
