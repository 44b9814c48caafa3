#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion offers every option the help lists, for the commands that take it, and
# the language names of the program folder. Arguments: the program, the completion script.
set -euo pipefail
program=$1
source "$2"

complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _radarquill_cli
    printf '%s\n' "${COMPREPLY[@]}"
}
failed=0
for command in "" classify export import edit add duplicates; do
    offered=$(complete_words radarquill-cli $command --)
    for option in $("$program" $command --help | grep -oE -- '(^|[ ,])--[a-z-]+' | tr -d ' ,' | sort -u); do
        if ! grep -qx -- "$option" <<<"$offered"; then
            echo "completion of '${command:-(no command)}' lacks $option"
            failed=1
        fi
    done
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/lang"
touch "$folder/lang/German.ini" "$folder/lang/klingon.INI"
languages=$(complete_words radarquill-cli --program-folder "$folder" --language "" | tr '\n' ' ')
if [[ $languages != "English German Klingon " ]]; then
    echo "languages offered: $languages"
    failed=1
fi
exit $failed
