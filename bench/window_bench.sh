#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The export window against the batch command on a large export, and whether the window stays
# responsive meanwhile (bench/window_bench.cpp says what is measured): offscreen, then on Xvfb
# under openbox when both are installed. Then an OV2 import of FILES small files, as before.
#   bench/window_bench.sh [CAMERAS [FILES]]     (default 10,000,000 cameras in 1,000 files)
# Built in the preset release-gui (build-release-gui/); RADARQUILL_BENCH_WINDOW_BUILD names
# another build folder with the windows instead. RADARQUILL_BENCH_RUNS runs of each kind
# (default 5), window and batch in turn. RADARQUILL_BENCH_DISPLAY names the X display to start
# Xvfb on (default: the first free one from 64 on); RADARQUILL_BENCH_EXPORT_ONLY=1 leaves the
# import out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${RADARQUILL_JOBS:-$(nproc)}"
build="${RADARQUILL_BENCH_WINDOW_BUILD:-}"
if [[ -z "$build" ]]; then
    (cd "$root" && cmake --preset release-gui >/dev/null &&
        cmake --build --preset release-gui --parallel "$jobs" >/dev/null)
    build="$root/build-release-gui"
else
    cmake --build "$build" --target radarquill-window-bench --parallel "$jobs" >/dev/null
fi
bench="$build/tools/radarquill-window-bench"
cameras="${1:-10000000}"
files="${2:-1000}"
runs="${RADARQUILL_BENCH_RUNS:-5}"

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
# The batch command and the windows read no settings of the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

QT_QPA_PLATFORM=offscreen "$bench" "$root/data" "$cameras" "$files" "$runs"

if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
    echo "(no Xvfb or openbox: the run under a window manager is left out)"
    exit 0
fi
# A display of our own: the one asked for, or the first free one from 64 on.
display="${RADARQUILL_BENCH_DISPLAY:-64}"
if [[ -n "${RADARQUILL_BENCH_DISPLAY:-}" ]] &&
    [[ -e "/tmp/.X11-unix/X$display" || -e "/tmp/.X$display-lock" ]]; then
    echo "window_bench.sh: display :$display is taken" >&2
    exit 1
fi
while [[ -e "/tmp/.X11-unix/X$display" || -e "/tmp/.X$display-lock" ]]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for ((i = 0; i < 100; i++)); do
    [[ -e "/tmp/.X11-unix/X$display" ]] && break
    sleep 0.05
done
DISPLAY=":$display" openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$bench" "$root/data" "$cameras" "$files" "$runs"
