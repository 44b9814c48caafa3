#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The same camera from two sources: 1,000,000 cameras over Europe, 5 % of them planted again
# 0.3 to 25 m off (bench/make_duplicates_corpus.py). Times export --drop-duplicates next to
# the plain export of the same collection, measures its peak memory, and its recall of the
# planted pairs; next to GPSBabel's duplicate,location filter on the same points as unicsv,
# and its position,distance=30m filter on the first 100,000 (it compares every pair). Needs a
# Release build (made in build-release if missing) and gpsbabel.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RADARQUILL_BENCH_BUILD:-$root/build-release}"
runs="${RADARQUILL_BENCH_RUNS:-5}"
cameras="${RADARQUILL_BENCH_CAMERAS:-1000000}"
position_points="${RADARQUILL_BENCH_POSITION_POINTS:-100000}"

if [[ ! -x "$build/bin/radarquill-cli" ]]; then
    if [[ "$build" == "$root/build-release" ]]; then
        (cd "$root" && cmake --preset release >/dev/null 2>&1)
    else
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRADARQUILL_TESTS=OFF \
            -DRADARQUILL_GUI=OFF >/dev/null 2>&1
    fi
fi
cmake --build "$build" --target radarquill-cli radarquill-duplicates-bench -j"${RADARQUILL_JOBS:-8}" \
    >/dev/null 2>&1
cli="$build/bin/radarquill-cli"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

python3 "$root/bench/make_duplicates_corpus.py" "$work/c" --cameras "$cameras"
pairs="$work/c/pairs.tsv"
planted=$(wc -l <"$pairs")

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
once() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}

plain=("$cli" --normal --program-folder "$work/c" export --no-results-file -q)
drop=("$cli" --normal --program-folder "$work/c" export --no-results-file -q --drop-duplicates)
"${plain[@]}"
read -r t_plain m_plain < <(best_time "${plain[@]}")
read -r t_drop m_drop < <(best_time "${drop[@]}")
mem_plain=$(peak_kb "${plain[@]}")
mem_drop=$(peak_kb "${drop[@]}")
left_out=$(( cameras - $(wc -l <"$work/c/txt/SpeedCamText.txt") + 1 ))

# Recall, as for GPSBabel below: a planted pair is found unless both its cameras are kept.
# (Both in one group is stricter: a camera with two copies more than the radius apart keeps
# the farther copy, as the rule says, in a group of its own.)
"$cli" --normal --program-folder "$work/c" duplicates --json "$work/groups.json" -q
found=$(python3 - "$work/groups.json" "$pairs" <<'PY'
import json, sys
group, left_out = {}, set()
for n, g in enumerate(json.load(open(sys.argv[1]))["groups"]):
    group[(g["kept"]["file"], g["kept"]["line"])] = n
    for c in g["duplicates"]:
        group[(c["file"], c["line"])] = n
        left_out.add((c["file"], c["line"]))
counts = [0, 0, 0, 0, 0]
for line in open(sys.argv[2]):
    a, la, b, lb, metres = line.split("\t")
    x, y = (a, int(la)), (b, int(lb))
    near = float(metres) < 2.0
    counts[1 if near else 3] += 1
    counts[0 if near else 2] += x in left_out or y in left_out
    counts[4] += group.get(x, -1) == group.get(y, -2)
print(*counts)
PY
)

# GPSBabel on the same points; a pair is missed when both names survive the filter.
gpsbabel_recall() {
    python3 - "$1" "$pairs" <<'PY'
import sys
kept = set()
for line in open(sys.argv[1], encoding="latin-1"):
    kept.add(line.rstrip("\r\n").split(",")[-1].strip('"'))
near = far = near_found = far_found = 0
considered = set(n for n in kept)
for line in open(sys.argv[2]):
    a, la, b, lb, metres = line.split("\t")
    x, y = "%s:%s" % (a, la), "%s:%s" % (b, lb)
    hit = not (x in kept and y in kept)
    if float(metres) < 2.0:
        near += 1; near_found += hit
    else:
        far += 1; far_found += hit
print(near_found, near, far_found, far)
PY
}
csv="$work/c/cameras.csv"
t_location=$(once gpsbabel -i unicsv -f "$csv" -x duplicate,location -o unicsv -F "$work/location.csv")
location=$(gpsbabel_recall "$work/location.csv")
mem_location=$(peak_kb gpsbabel -i unicsv -f "$csv" -x duplicate,location -o unicsv -F "$work/location2.csv")

# The distance filter on fewer points: the two cameras of as many planted pairs as make 5 %
# of them, and other cameras up to the number; the pairs among them.
python3 - "$csv" "$pairs" "$position_points" "$work/first.csv" "$work/first_pairs.tsv" <<'PY'
import sys
csv, pairs, count, out, out_pairs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
lines = open(csv).read().splitlines()
by_name = {l.rsplit(",", 1)[1]: l for l in lines[1:]}
chosen, taken = [], set()
with open(out_pairs, "w") as f:
    for line in open(pairs):
        if len(chosen) >= count // 10:
            break
        a, la, b, lb, metres = line.split("\t")
        x, y = "%s:%s" % (a, la), "%s:%s" % (b, lb)
        if x in taken or y in taken:
            continue
        taken.update((x, y))
        chosen += [by_name[x], by_name[y]]
        f.write(line)
for l in lines[1:]:
    if len(chosen) >= count:
        break
    if l.rsplit(",", 1)[1] not in taken:
        chosen.append(l)
open(out, "w").write(lines[0] + "\n" + "\n".join(chosen) + "\n")
PY
first_pairs=$(wc -l <"$work/first_pairs.tsv")
t_position=$(once timeout 600 gpsbabel -i unicsv -f "$work/first.csv" -x position,distance=30m -o unicsv -F "$work/position.csv")
if [[ -s "$work/position.csv" ]]; then
    position=$(pairs="$work/first_pairs.tsv" python3 - "$work/position.csv" "$work/first_pairs.tsv" <<'PY'
import sys
kept = set(l.rstrip("\r\n").split(",")[-1].strip('"') for l in open(sys.argv[1], encoding="latin-1"))
n = f = 0
for line in open(sys.argv[2]):
    a, la, b, lb, metres = line.split("\t")
    n += 1
    f += not ("%s:%s" % (a, la) in kept and "%s:%s" % (b, lb) in kept)
print(f, n)
PY
)
else
    position="0 $first_pairs (did not finish within 600 s)"
fi

echo "duplicates benchmark: $cameras cameras over Europe, $planted planted again 0.3-25 m off ($runs runs)"
awk -v tp="$t_plain" -v mp="$m_plain" -v td="$t_drop" -v md="$m_drop" -v kp="$mem_plain" \
    -v kd="$mem_drop" -v lo="$left_out" -v found="$found" -v loc="$location" -v tl="$t_location" \
    -v ml="$mem_location" -v pos="$position" -v tpos="$t_position" -v pp="$position_points" '
BEGIN {
    split(found, f, " "); split(loc, l, " "); split(pos, p, " ")
    printf "  %-38s best %8.1f ms   median %8.1f ms   peak %6.1f MB\n", "radarquill-cli export", tp * 1000, mp * 1000, kp / 1024
    printf "  %-38s best %8.1f ms   median %8.1f ms   peak %6.1f MB\n", "radarquill-cli export --drop-duplicates", td * 1000, md * 1000, kd / 1024
    printf "  --drop-duplicates / plain: best %.2fx, median %.2fx   (goal: <= 3x; memory goal < 100 MB)\n", td / tp, md / mp
    printf "  left out: %d cameras\n", lo
    printf "  recall, radarquill (radius 30 m):  %d of %d pairs under 2 m (%.2f %%), %d of %d from 2 to 25 m (%.2f %%)\n", f[1], f[2], 100 * f[1] / f[2], f[3], f[4], 100 * f[3] / f[4]
    printf "  pairs whose two cameras are in one group: %d of %d\n", f[5], f[2] + f[4]
    printf "  gpsbabel duplicate,location:       %8.1f ms once, peak %6.1f MB\n", tl * 1000, ml / 1024
    printf "  recall, duplicate,location:        %d of %d pairs under 2 m (%.2f %%), %d of %d from 2 to 25 m (%.2f %%)\n", l[1], l[2], 100 * l[1] / l[2], l[3], l[4], 100 * l[3] / l[4]
    printf "  gpsbabel position,distance=30m on %d points: %.1f s once\n", pp, tpos
    printf "  recall, position,distance=30m:     %s of %s pairs among them%s\n", p[1], p[2], (p[2] > 0 ? sprintf(" (%.2f %%)", 100 * p[1] / p[2]) : "")
}'
echo "the search on its own (bench/duplicates_search_bench.cpp), and its worst cases next to as many cameras spread over Europe:"
"$build/tools/radarquill-duplicates-bench" "$work/c"
