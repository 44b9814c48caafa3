#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Import benchmark: converts about 1,000,000 OV2 points and a speed-camera text file of
# 1,000,000 lines with the batch command, each timed against `cat` of the same input plus
# `wc -l` of the output, and repeats with a 10 times smaller input to show how peak memory grows.
#
# usage: bench/import_bench.sh [BUILD_DIR] [POINTS]
#   BUILD_DIR  a Release build folder (default build-release; configured and built if needed)
#   POINTS     points per input (default 1000000)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
points=${2:-1000000}
cli=$build/bin/radarquill-cli
runs=5

source "$root/bench/bench_common.sh"
bench_cli "$root" "$build"
if [[ ! -x /usr/bin/time ]]; then
    echo "import_bench: /usr/bin/time is needed (apt-get install time)" >&2
    exit 1
fi

bench_workspace

now_ns() { date +%s%N; }

# best_of COMMAND...: the best wall time of $runs runs in seconds, peak memory (KiB) of that run.
best_of() {
    local best="" best_kb="" start end kb
    for ((r = 0; r < runs; r++)); do
        start=$(now_ns)
        /usr/bin/time -f "%M" -o "$work/mem" "$@" >/dev/null 2>"$work/err" || {
            # The import's verdict is its exit status; only a crash is a failure here.
            (($? < 2)) || { cat "$work/err" >&2; exit 1; }
        }
        end=$(now_ns)
        kb=$(tail -n 1 "$work/mem")
        local t=$(((end - start) / 1000))
        if [[ -z $best || $t -lt $best ]]; then best=$t; best_kb=$kb; fi
    done
    echo "$best $best_kb"
}

# bench KIND N: prints one block of figures for an import of N points.
bench() {
    local kind=$1 n=$2 program=$work/program-$2
    if [[ ! -d $program ]]; then
        mkdir -p "$program/asc" "$program/import/ov2" "$program/import/txt"
        cp "$root/data/Settings.ini" "$program/"
        python3 "$root/bench/make_import_corpus.py" "$program/import/ov2/points.ov2" \
            "$program/import/txt/cameras.txt" "$n"
    fi
    local input output
    if [[ $kind == ov2 ]]; then
        input=$program/import/ov2/points.ov2
    else
        input=$program/import/txt/cameras.txt
    fi
    read -r t_import kb_import < <(best_of "$cli" --normal --program-folder "$program" import "$kind")
    output=$(find "$program/asc" -name '*.asc' | sort)
    read -r t_cat kb_cat < <(best_of cat "$input")
    read -r t_wc kb_wc < <(best_of wc -l $output)
    local in_bytes out_bytes lines
    in_bytes=$(stat -c %s "$input")
    out_bytes=$(cat $output | wc -c)
    lines=$(cat $output | wc -l)
    awk -v kind="$kind" -v n="$n" -v ti="$t_import" -v tc="$t_cat" -v tw="$t_wc" \
        -v kb="$kb_import" -v inb="$in_bytes" -v outb="$out_bytes" -v lines="$lines" 'BEGIN {
        mb = 1048576
        printf "%s import, %d points: input %.1f MB, output %.1f MB in %d lines\n", kind, n, inb / mb, outb / mb, lines
        printf "  import       %8.3f s  %7.1f MB/s input  peak %7.1f MB (%.2f x input)\n", ti / 1e6, inb / mb / (ti / 1e6), kb / 1024, kb * 1024 / inb
        printf "  cat input    %8.3f s\n", tc / 1e6
        printf "  wc -l output %8.3f s\n", tw / 1e6
        printf "  ratio import / (cat + wc) = %.2f\n", ti / (tc + tw)
    }'
    echo "$kb_import" >"$work/peak-$kind-$n"
}

small=$((points / 10))
for kind in ov2 txt; do
    bench "$kind" "$points"
    bench "$kind" "$small"
    awk -v big="$(cat "$work/peak-$kind-$points")" -v little="$(cat "$work/peak-$kind-$small")" \
        -v kind="$kind" 'BEGIN { printf "%s peak memory, full / tenth input: %.2f\n\n", kind, big / little }'
done
