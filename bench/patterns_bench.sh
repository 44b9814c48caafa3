#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times classification and the export's type-name search with a 1 MB and a 10 MB settings
# line against 50,000 names (bench/patterns_bench.cpp). Needs a Release build (made in
# build-release if missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RADARQUILL_BENCH_BUILD:-$root/build-release}"
if [[ ! -f "$build/build.ninja" ]]; then
    # The release preset makes build-release; another folder gets the same settings.
    if [[ "$build" == "$root/build-release" ]]; then
        (cd "$root" && cmake --preset release >/dev/null 2>&1)
    else
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRADARQUILL_TESTS=OFF \
            -DRADARQUILL_GUI=OFF >/dev/null 2>&1
    fi
fi
cmake --build "$build" --target patterns_bench -j"${RADARQUILL_JOBS:-8}" >/dev/null 2>&1
"$build/bin/patterns_bench" "$@"
