#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the batch export on a generated corpus of about 1,000,000 camera lines in 200 files,
# next to wc -l and cat over the same files and next to the export's file work done alone on one
# thread (the same reads, as many bytes written, the rename over the target:
# bench/export_io_floor.cpp), and
# measures the export's peak memory on that corpus and on one of 10,000 lines. Needs a Release
# build (made in build-release if missing) and a C++ compiler for the file-work program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RADARQUILL_BENCH_BUILD:-$root/build-release}"
runs="${RADARQUILL_BENCH_RUNS:-7}"

source "$root/bench/bench_common.sh"
bench_cli "$root" "$build"
cli="$build/bin/radarquill-cli"
floor="$build/export_io_floor"
if [[ ! -x "$floor" || "$root/bench/export_io_floor.cpp" -nt "$floor" ]]; then
    c++ -O2 -std=c++17 "$root/bench/export_io_floor.cpp" -o "$floor"
fi
if [[ ! -x /usr/bin/time ]]; then
    apt-get install -y time >/dev/null 2>&1 || true
fi

bench_workspace

python3 "$root/bench/make_export_corpus.py" "$work/large" --lines 1000000 --files 200
python3 "$root/bench/make_export_corpus.py" "$work/small" --lines 10000 --files 200
files=("$work/large/asc/"*.asc)
bytes=$(cat "${files[@]}" | wc -c)
lines=$(cat "${files[@]}" | wc -l)

# Best and median wall-clock time of $runs runs, in seconds: "best median". The machine may be
# shared, so the best run shows the cost and the median how steady it is.
best_time() {
    local start end times=()
    for ((i = 0; i < runs; i++)); do
        start=$EPOCHREALTIME
        "$@" >/dev/null
        end=$EPOCHREALTIME
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[1], t[int((NR + 1) / 2)] }'
}

peak_kb() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}

export_cmd=("$cli" --normal --program-folder "$work/large" export --no-results-file)
cat "${files[@]}" >/dev/null # warm the page cache
"${export_cmd[@]}" >/dev/null

out_bytes=$(wc -c <"$work/large/txt/SpeedCamText.txt")
# The same file work without the reading rules: as many bytes written, renamed over a file.
floor_cmd=("$floor" "$work/large/txt/Floor.txt" $((out_bytes * 100 / bytes)) "${files[@]}")
"${floor_cmd[@]}"

read -r t_export m_export < <(best_time "${export_cmd[@]}")
read -r t_wc m_wc < <(best_time wc -l "${files[@]}")
read -r t_cat m_cat < <(best_time cat "${files[@]}")
read -r t_floor m_floor < <(best_time "${floor_cmd[@]}")
out_lines=$(wc -l <"$work/large/txt/SpeedCamText.txt")

# An append copies its target into a new file before the records and syncs it (as an
# editor's save does): the cost of that copy on a target of 50 MB or a little more, next to
# the same append to a file that is only the header and next to cp of the big file (which
# does not sync). Each run appends 10,000 lines more.
big="$work/small/txt/Big.txt"
tiny="$work/small/txt/Tiny.txt"
printf 'X,Y,TYPE,SPEED,DirType,Direction\r\n' >"$tiny"
cp "$tiny" "$big"
while (($(wc -c <"$big") < 50000000)); do
    tail -n +2 "$work/large/txt/SpeedCamText.txt" >>"$big"
done
big_bytes=$(wc -c <"$big")
append_cmd() { "$cli" --normal --program-folder "$work/small" export --no-results-file --append "$1"; }
read -r t_big m_big < <(best_time append_cmd "$big")
read -r t_tiny m_tiny < <(best_time append_cmd "$tiny")
read -r t_cp m_cp < <(best_time cp "$big" "$work/copy.txt")
rm -f "$work/copy.txt"

mem_large=$(peak_kb "${export_cmd[@]}")
mem_small=$(peak_kb "$cli" --normal --program-folder "$work/small" export --no-results-file)

awk -v bytes="$bytes" -v lines="$lines" -v te="$t_export" -v tw="$t_wc" -v tc="$t_cat" \
    -v me="$m_export" -v mw="$m_wc" -v mc="$m_cat" -v tf="$t_floor" -v mf="$m_floor" \
    -v ob="$out_bytes" -v ol="$out_lines" -v ml="$mem_large" -v ms="$mem_small" -v runs="$runs" \
    -v bb="$big_bytes" -v tb="$t_big" -v mbig="$m_big" -v tt="$t_tiny" -v mt="$m_tiny" \
    -v tcp="$t_cp" -v mcp="$m_cp" '
BEGIN {
    mb = bytes / 1e6
    printf "export benchmark: %d camera lines, %.1f MB in 200 files (%d runs)\n", lines, mb, runs
    printf "  %-24s best %7.1f ms  %6.0f MB/s   median %7.1f ms\n", "radarquill-cli export", te * 1000, mb / te, me * 1000
    printf "  %-24s best %7.1f ms  %6.0f MB/s   median %7.1f ms\n", "wc -l", tw * 1000, mb / tw, mw * 1000
    printf "  %-24s best %7.1f ms  %6.0f MB/s   median %7.1f ms\n", "cat", tc * 1000, mb / tc, mc * 1000
    printf "  %-24s best %7.1f ms  %6.0f MB/s   median %7.1f ms\n", "file work alone", tf * 1000, mb / tf, mf * 1000
    printf "  export / wc -l: best %.1fx, median %.1fx   export / cat: best %.1fx   (goal: export <= 6x wc -l)\n", te / tw, me / mw, te / tc
    printf "  file work alone / wc -l: best %.1fx, median %.1fx (one thread: read, write as many bytes, rename over the target)\n", tf / tw, mf / mw
    printf "  written: %d lines, %.1f MB\n", ol, ob / 1e6
    printf "  append of 10,000 lines to a %.1f MB file: best %.1f ms, median %.1f ms; to a header alone: best %.1f ms, median %.1f ms\n", bb / 1e6, tb * 1000, mbig * 1000, tt * 1000, mt * 1000
    printf "  the copy of the target: %.1f ms (best), %.1f ms (median); cp of it: best %.1f ms, median %.1f ms\n", (tb - tt) * 1000, (mbig - mt) * 1000, tcp * 1000, mcp * 1000
    printf "  peak memory: %d KB for 1,000,000 lines, %d KB for 10,000 lines (difference %d KB, goal <= 2048 KB)\n", ml, ms, ml - ms
}'
