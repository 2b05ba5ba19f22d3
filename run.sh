#!/usr/bin/env bash
# Builds Mivonel and starts it with the given arguments: ./run.sh [/c<config file>]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DMIVONEL_TESTS=OFF >/dev/null
cmake --build build --target mivonel
exec build/src/app/mivonel "$@"
