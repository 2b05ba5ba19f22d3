#!/usr/bin/env bash
# Builds Mivonel and starts it with the given arguments: ./run.sh [/c<config file>]
# What the installation and the build print goes to stderr: stdout is the program's alone, so that
# `./run.sh --version` prints the version and nothing else.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh >&2
cmake -S . -B build -G Ninja -DMIVONEL_TESTS=OFF -DMIVONEL_WERROR=OFF >/dev/null
cmake --build build --target mivonel >&2
exec build/src/app/mivonel "$@"
