#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every example of the README's batch section runs as written, on a portable copy of the
# program with the shipped tree. Arguments: the program, the shipped tree (data/), README.md.
set -uo pipefail
program=$1
shipped=$2
readme=$3

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/bin" "$root/work" "$root/config"
cp "$program" "$root/bin/"
cp -r "$shipped"/. "$root/bin/"
# The empty folders of the program folder, as the build and the install make them.
mkdir -p "$root/bin/asc" "$root/bin/txt" "$root/bin/import/ov2" "$root/bin/import/txt" \
    "$root/bin/demo/txt_demo"
export PATH="$root/bin:$PATH" XDG_CONFIG_HOME="$root/config"

examples=$(awk '/^## The batch command/,/^## For contributors/' "$readme" |
    grep -E '^    (radarquill-cli|zcat) ' | grep -v 'OPTION\.\.\.' | sed 's/^    //')
if [[ -z $examples ]]; then
    echo "no examples found in $readme"
    exit 1
fi
failed=0
cd "$root/work"
while IFS= read -r example; do
    if ! output=$(bash -o pipefail -c "$example" 2>&1); then
        echo "failed: $example"
        echo "$output" | head -5
        failed=1
    fi
done <<<"$examples"
exit $failed
