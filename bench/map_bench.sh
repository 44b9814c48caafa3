#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the map on 10,000, 100,000 and 1,000,000 made-up cameras: reading them by the export's
# rules, building the index, and drawing frames of the whole world, of a city, and of a city
# being dragged (offscreen). Builds the benchmark program in the build folder if needed
# (RADARQUILL_BENCH_GUI_BUILD, default build-release-gui, a Release build with the windows).
# Then edit mode: a camera dragged in the window with 1,000,000 cameras loaded, frame by frame,
# the drop, and saving one change in a file of 100,000 lines next to cp of that file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RADARQUILL_BENCH_GUI_BUILD:-$root/build-release-gui}"
if [[ ! -f "$build/build.ninja" && "$build" == "$root/build-release-gui" ]]; then
    (cd "$root" && cmake --preset release-gui >/dev/null)
fi
cmake --build "$build" --target radarquill-map-bench radarquill-map-edit-bench \
    -j"${RADARQUILL_JOBS:-8}" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/tools/radarquill-map-bench" "$work"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/tools/radarquill-map-edit-bench" "$work"
