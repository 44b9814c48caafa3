#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sources benchmark: `radarquill-cli add` of a generated .osm.pbf of 10,000,000 nodes (every
# hundredth a speed camera) next to `osmium cat -f opl` of the same file, and of a GPX file of
# 1,000,000 waypoints next to `gpsbabel -i gpx -o unicsv` of it, in one run: best wall time of
# three runs and peak memory of each. Goals: the PBF within 1.5x osmium's own scan, the GPX at
# least 10x faster than GPSBabel, under 200 MB of memory for both.
#
# usage: bench/sources_bench.sh [BUILD_DIR] [NODES] [WAYPOINTS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
nodes=${2:-10000000}
waypoints=${3:-1000000}
cli=$build/bin/radarquill-cli
runs=3

source "$root/bench/bench_common.sh"
bench_cli "$root" "$build"
for tool in /usr/bin/time osmium gpsbabel python3; do
    command -v "$tool" >/dev/null || { echo "sources_bench: $tool is needed" >&2; exit 1; }
done

bench_workspace
now_ns() { date +%s%N; }

# best_of COMMAND...: best wall time (ms) of $runs runs, the peak memory (MB) and processor time
# (user and system, ms) of that run. On a shared machine the processor time is the steadier.
best_of() {
    local best="" best_kb="" best_cpu="" start end kb cpu
    for ((r = 0; r < runs; r++)); do
        rm -rf "$work/program/asc" && mkdir -p "$work/program/asc"
        start=$(now_ns)
        /usr/bin/time -f "%M %U %S" -o "$work/mem" "$@" >/dev/null 2>"$work/err" ||
            { cat "$work/err" >&2; exit 1; }
        end=$(now_ns)
        read -r kb cpu < <(tail -n 1 "$work/mem" | awk '{ printf "%d %d\n", $1, ($2 + $3) * 1000 }')
        local t=$(((end - start) / 1000000))
        if [[ -z $best || $t -lt $best ]]; then best=$t; best_kb=$kb; best_cpu=$cpu; fi
    done
    echo "$best $((best_kb / 1024)) $best_cpu"
}

mkdir -p "$work/program"
cp "$root/data/Settings.ini" "$work/program/"
echo "sources_bench: writing $nodes nodes and $waypoints waypoints ..." >&2
python3 "$root/bench/make_sources_corpus.py" "$work/in.opl" "$nodes" "$work/in.gpx" "$waypoints"
osmium cat -O -o "$work/in.osm.pbf" "$work/in.opl"
rm "$work/in.opl"

add=("$cli" --program-folder "$work/program" --normal -q add)
read -r pbf_ms pbf_mb pbf_cpu < <(best_of "${add[@]}" "$work/in.osm.pbf")
read -r osmium_ms osmium_mb osmium_cpu < <(best_of osmium cat -f opl -o /dev/null -O "$work/in.osm.pbf")
read -r gpx_ms gpx_mb gpx_cpu < <(best_of "${add[@]}" "$work/in.gpx")
read -r babel_ms babel_mb babel_cpu < <(best_of gpsbabel -i gpx -f "$work/in.gpx" -o unicsv -F /dev/null)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
printf '%-44s %10s %10s %10s\n' "sources ($nodes nodes, $waypoints waypoints)" "ms" "cpu ms" "peak MB"
printf '%-44s %10d %10d %10d\n' "radarquill-cli add in.osm.pbf" "$pbf_ms" "$pbf_cpu" "$pbf_mb"
printf '%-44s %10d %10d %10d\n' "osmium cat -f opl in.osm.pbf" "$osmium_ms" "$osmium_cpu" "$osmium_mb"
printf '%-44s %10s %10s\n' "  add / osmium (goal <= 1.5)" "$(ratio "$pbf_ms" "$osmium_ms")" \
    "$(ratio "$pbf_cpu" "$osmium_cpu")"
printf '%-44s %10d %10d %10d\n' "radarquill-cli add in.gpx" "$gpx_ms" "$gpx_cpu" "$gpx_mb"
printf '%-44s %10d %10d %10d\n' "gpsbabel -i gpx -o unicsv in.gpx" "$babel_ms" "$babel_cpu" "$babel_mb"
printf '%-44s %10s %10s\n' "  gpsbabel / add (goal >= 10)" "$(ratio "$babel_ms" "$gpx_ms")" \
    "$(ratio "$babel_cpu" "$gpx_cpu")"
