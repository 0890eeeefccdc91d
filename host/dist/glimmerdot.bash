# bash completion for glimmerdot: the subcommands, then each subcommand's
# options, the values of the options that take one of a list, and file
# names for the inputs and -o. The options and their values are read from
# the program's own --help (once a shell session), so they are always those
# of the program installed.

# Prints one line per option of `glimmerdot $2 --help` ($1: the program):
# NAMES TAB TYPE TAB VALUES, where NAMES are the option's spellings joined
# by spaces, TYPE is CLI11's (TEXT, INT, FLOAT, ...; empty for a flag) and
# VALUES the allowed values joined by spaces; then "@positional" when the
# subcommand takes arguments, and "@subcommand TAB NAME" for subcommands.
_glimmerdot_describe() {
    "$1" ${2:+"$2"} --help 2>/dev/null | awk '
        /^[A-Za-z].*:$/ { section = $0; next }
        section == "Subcommands:" && /^  [a-z]/ { print "@subcommand\t" $1; next }
        section == "Positionals:" && /^  [A-Za-z]/ { print "@positional"; next }
        section == "Options:" && /^  -/ {
            head = substr($0, 3)
            cut = index(head, "  ")
            if (cut > 0) head = substr(head, 1, cut - 1)
            split(head, part, " ")
            names = part[1]; gsub(",", " ", names)
            type = part[2]; values = ""
            if (match(type, /\{[^}]*\}/)) {
                values = substr(type, RSTART + 1, RLENGTH - 2); gsub(",", " ", values)
            }
            sub(/[:=].*/, "", type)
            if (type !~ /^[A-Z]+$/) type = ""
            print names "\t" type "\t" values
        }'
}

_glimmerdot() {
    local cur prev words cword split
    _init_completion -s || return

    local program="${words[0]}"
    program="${program/#\~/$HOME}"
    if ! [[ -x "$program" ]]; then
        program="$(command -v -- "$program")" || return
    fi

    # The subcommand is the first word after the program that is not an
    # option.
    local subcommand="" i
    for ((i = 1; i < cword; i++)); do
        if [[ "${words[i]}" != -* ]]; then
            subcommand="${words[i]}"
            break
        fi
    done

    declare -gA _glimmerdot_help_cache
    local key="$program|$subcommand"
    if [[ -z "${_glimmerdot_help_cache[$key]+set}" ]]; then
        _glimmerdot_help_cache[$key]="$(_glimmerdot_describe "$program" "$subcommand")"
    fi
    local description="${_glimmerdot_help_cache[$key]}"

    local names type values line options="" subcommands="" positional=""
    while IFS=$'\t' read -r names type values; do
        case "$names" in
            @subcommand) subcommands+=" $type" ;;
            @positional) positional=1 ;;
            "") ;;
            *)
                options+=" $names"
                local name
                for name in $names; do
                    if [[ "$name" == "$prev" && -n "$type" ]]; then
                        if [[ -n "$values" ]]; then
                            COMPREPLY=($(compgen -W "$values" -- "$cur"))
                        elif [[ "$name" == -o || "$name" == --output ]]; then
                            _filedir
                        fi
                        return
                    fi
                done
                ;;
        esac
    done <<<"$description"

    if [[ -z "$subcommand" ]]; then
        COMPREPLY=($(compgen -W "$subcommands $options" -- "$cur"))
        return
    fi
    if [[ "$cur" == -* || -z "$positional" ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    _filedir
}

complete -F _glimmerdot glimmerdot
