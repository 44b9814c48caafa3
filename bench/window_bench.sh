#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times an export of 40,000 small camera files and an OV2 import of 40,000 small files in their
# windows (offscreen) against the batch command's code on the same files, and prints the
# ratios. Needs a build with the windows (made in build-release if missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RADARQUILL_BENCH_WINDOW_BUILD:-$root/build-release-gui}"
if [[ ! -d "$build" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRADARQUILL_TESTS=OFF \
        >/dev/null 2>&1
fi
cmake --build "$build" --target radarquill-window-bench -j8 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The batch command and the windows read no settings of the user's.
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen "$build/tools/radarquill-window-bench" "$root/data" \
    "${RADARQUILL_BENCH_FILES:-40000}" "${RADARQUILL_BENCH_RUNS:-3}"
