# SPDX-License-Identifier: GPL-3.0-or-later
# The set-up every benchmark of the batch command shares; sourced by them, never run alone.

# bench_cli ROOT BUILD: brings BUILD's radarquill-cli up to date, configuring BUILD first when
# it has none: the release preset for ROOT/build-release, the same settings elsewhere.
bench_cli() {
    local root=$1 build=$2
    if [[ ! -x $build/bin/radarquill-cli ]]; then
        if [[ $build == "$root/build-release" ]]; then
            (cd "$root" && cmake --preset release >/dev/null 2>&1)
        else
            cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
                -DRADARQUILL_TESTS=OFF -DRADARQUILL_GUI=OFF >/dev/null 2>&1
        fi
    fi
    cmake --build "$build" --target radarquill-cli -j"${RADARQUILL_JOBS:-8}" >/dev/null 2>&1
}

# bench_workspace: a temporary folder in $work, removed on exit, and the per-user settings
# store pointed into it so that the user's own never plays a part.
bench_workspace() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export XDG_CONFIG_HOME="$work/config"
}
