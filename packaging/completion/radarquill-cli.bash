# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for radarquill-cli: commands, options, and the language names of the
# program folder's lang/*.ini.

_radarquill_cli_languages()
{
    local folder="" word i program bin
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == --program-folder ]]; then
            folder=${COMP_WORDS[i + 1]}
        elif [[ $word == --program-folder=* ]]; then
            folder=${word#--program-folder=}
        fi
    done
    local -a folders
    if [[ -n $folder ]]; then
        folders=("${folder/#\~/$HOME}")
    else
        # Portable beside the program, or installed: the user's folder and the shipped tree.
        program=$(type -P "${COMP_WORDS[0]}" 2>/dev/null)
        [[ -n $program ]] && bin=$(dirname -- "$(readlink -f -- "$program")")
        folders=("$bin" "${XDG_DATA_HOME:-$HOME/.local/share}/Radarquill" "$bin/../share/radarquill")
    fi
    local file name
    {
        echo English
        for folder in "${folders[@]}"; do
            for file in "$folder"/lang/*; do
                name=${file##*/}
                [[ -f $file && ${name,,} == *.ini && $name != .* ]] || continue
                name=${name:0:${#name}-4}
                echo "${name^}"
            done
        done
    } | sort -fu
}

# The words of a newline-separated list that start with the current word, letter case
# ignored (language names are found ignoring case).
_radarquill_cli_matching()
{
    local word
    while IFS= read -r word; do
        [[ ${word,,} == "${2,,}"* ]] && COMPREPLY+=("$1$word")
    done
}

_radarquill_cli()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--language=" arrives as three words where "=" breaks words, as it does by default.
    [[ $cur == = ]] && prev=${COMP_WORDS[COMP_CWORD - 1]} cur=""
    [[ $prev == = && $COMP_CWORD -ge 2 ]] && prev=${COMP_WORDS[COMP_CWORD - 2]}
    local global="--help -h --version --program-folder --demo --normal --language --json
        --quiet -q"
    local export_options="--replace --save-as --append --results-file --no-results-file --layout
        --report --format --drop-duplicates --radius --angle"
    local import_options="--report --no-trash"
    local edit_options="--add --delete --move"
    local add_options="--format --report --osm-area --overpass"
    local duplicates_options="--radius --angle"

    case $prev in
        --program-folder)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        --language)
            _radarquill_cli_matching "" "$cur" < <(_radarquill_cli_languages)
            return
            ;;
        --json | --save-as | --append)
            COMPREPLY=($(compgen -f -- "$cur"))
            [[ $cur == "" || $cur == - ]] && COMPREPLY+=(-)
            return
            ;;
        --report)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --layout)
            COMPREPLY=($(compgen -W "plain idx" -- "$cur"))
            return
            ;;
        --format)
            # The formats export writes, or those add reads.
            local formats="auto osm gpx kml geojson csv ov2 txt"
            [[ " ${COMP_WORDS[*]} " == *" export "* ]] &&
                formats="igo ov2 garmin-csv gpi sygic gpx kml geojson"
            COMPREPLY=($(compgen -W "$formats" -- "$cur"))
            return
            ;;
        --add | --delete | --move | --radius | --angle | --osm-area | --overpass)
            # A place and a name, a line number, metres, degrees, an area or an address:
            # nothing to offer.
            return
            ;;
    esac
    if [[ $cur == --language=* ]]; then
        _radarquill_cli_matching --language= "${cur#--language=}" < <(_radarquill_cli_languages)
        return
    fi

    # The command is the first word that is neither an option nor an option's value.
    local command="" kind="" i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --program-folder | --language | --json | --save-as | --append | --report | --layout | \
                --add | --delete | --move | --format | --radius | --angle | --osm-area | --overpass)
                ((i++))
                [[ ${COMP_WORDS[i]} == = ]] && ((i++))
                ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=$word
                elif [[ -z $kind ]]; then
                    kind=$word
                fi
                ;;
        esac
    done

    if [[ $cur == -* ]]; then
        local options=$global
        [[ $command == export ]] && options+=" $export_options"
        [[ $command == import ]] && options+=" $import_options"
        [[ $command == edit ]] && options+=" $edit_options"
        [[ $command == add ]] && options+=" $add_options"
        [[ $command == duplicates ]] && options+=" $duplicates_options"
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $command in
        "") COMPREPLY=($(compgen -W "classify export import edit add duplicates" -- "$cur")) ;;
        add)
            COMPREPLY=($(compgen -f -- "$cur"))
            [[ $cur == "" || $cur == - ]] && COMPREPLY+=(-)
            ;;
        edit)
            [[ -z $kind ]] && COMPREPLY=($(compgen -f -- "$cur"))
            ;;
        import)
            if [[ -z $kind ]]; then
                COMPREPLY=($(compgen -W "ov2 txt" -- "$cur"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi
            ;;
    esac
}

complete -o filenames -F _radarquill_cli radarquill-cli
