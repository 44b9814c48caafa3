#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the device export of about 1,000,000 cameras (the export benchmark's corpus) as OV2,
# GPX and GeoJSON, each next to today's speed-camera text export of the same collection in the
# same run, and GPX next to GPSBabel writing GPX from the same cameras (gpsbabel -i unicsv
# -o gpx), and measures each one's peak memory, with a collection of 10,000 cameras beside it
# to show that memory stays flat. Needs a Release build (made in build-release if missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RADARQUILL_BENCH_BUILD:-$root/build-release}"
runs="${RADARQUILL_BENCH_RUNS:-5}"

source "$root/bench/bench_common.sh"
bench_cli "$root" "$build"
cli="$build/bin/radarquill-cli"

bench_workspace

python3 "$root/bench/make_export_corpus.py" "$work/large" --lines 1000000 --files 200
python3 "$root/bench/make_export_corpus.py" "$work/small" --lines 10000 --files 200

best_time() {
    local start end times=()
    for ((i = 0; i < runs; i++)); do
        start=$EPOCHREALTIME
        "$@" >/dev/null 2>&1
        end=$EPOCHREALTIME
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[1], t[int((NR + 1) / 2)] }'
}
peak_kb() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}
# "PEAK_KB CPU_SECONDS" (user and system, every thread) of one run.
peak_and_cpu() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '
        /Maximum resident set size/ { peak = $2 }
        /User time|System time/ { cpu += $2 }
        END { printf "%s %.2f\n", peak, cpu }'
}
bytes_of() { du -sb "$1" | awk '{ printf "%.1f", $1 / 1000000 }'; }

run_export() { # FOLDER [EXPORT OPTIONS...]
    local folder=$1
    shift
    "$cli" --normal -q --program-folder "$folder" export --no-results-file "$@"
}
# The peak memory of run_export (time(1) runs programs, not shell functions).
peak_export() {
    local folder=$1
    shift
    peak_kb "$cli" --normal -q --program-folder "$folder" export --no-results-file "$@"
}
cpu_export() {
    local folder=$1
    shift
    peak_and_cpu "$cli" --normal -q --program-folder "$folder" export --no-results-file "$@"
}

cat "$work/large/asc/"*.asc >/dev/null
run_export "$work/large" # the text file, also the page cache warmed
cameras=$(($(wc -l <"$work/large/txt/SpeedCamText.txt") - 1))

printf 'Device export of %d cameras (best and median of %d runs, seconds; peak memory)\n' \
    "$cameras" "$runs"
# cpu: user and system seconds of every thread; MB: what the format writes (the time of a
# replacing export grows with it: the old file's blocks are freed when the new one takes its
# place, and every byte is synced to the disk first).
printf '%-28s %9s %9s %9s %7s %7s %12s %12s\n' format best median "x text" cpu MB "peak KB" \
    "10k peak KB"
read -r t_text m_text < <(best_time run_export "$work/large")
read -r p_text c_text < <(cpu_export "$work/large")
s_text=$(peak_export "$work/small")
printf '%-28s %9.3f %9.3f %9s %7s %7s %12s %12s\n' "igo (speed-camera text)" "$t_text" \
    "$m_text" 1.00 "$c_text" "$(bytes_of "$work/large/txt/SpeedCamText.txt")" "$p_text" "$s_text"
for format in ov2 gpx geojson; do
    case $format in
        ov2) target="$work/out-ov2" small="$work/out-ov2-small" ;;
        *) target="$work/out.$format" small="$work/out-small.$format" ;;
    esac
    read -r t m < <(best_time run_export "$work/large" --format "$format" --save-as "$target")
    read -r p c < <(cpu_export "$work/large" --format "$format" --save-as "$target")
    s=$(peak_export "$work/small" --format "$format" --save-as "$small")
    printf '%-28s %9.3f %9.3f %9.2f %7s %7s %12s %12s\n' "$format" "$t" "$m" \
        "$(awk -v a="$t" -v b="$t_text" 'BEGIN { print a / b }')" "$c" "$(bytes_of "$target")" \
        "$p" "$s"
    [[ $format == gpx ]] && t_gpx=$t
done

if command -v gpsbabel >/dev/null; then
    # The same cameras as GPSBabel's universal CSV: lat,lon,name.
    awk -F, 'NR > 1 { printf "%s,%s,c%d\n", $2, $1, NR }' "$work/large/txt/SpeedCamText.txt" |
        sed '1i lat,lon,name' >"$work/cameras.csv"
    read -r t_babel m_babel < <(best_time gpsbabel -i unicsv -f "$work/cameras.csv" -o gpx \
        -F "$work/babel.gpx")
    printf '%-28s %9.3f %9.3f %9s   (gpx is %.1fx faster)\n' "gpsbabel -i unicsv -o gpx" \
        "$t_babel" "$m_babel" "" "$(awk -v a="$t_babel" -v b="$t_gpx" 'BEGIN { print a / b }')"
else
    echo "gpsbabel is not installed: no comparison with it"
fi
echo "goals: ov2 within 1.5x the text export, gpx and geojson within 3x, gpx 10x faster than gpsbabel"
