#!/usr/bin/env bash
# The shell completions with the program they complete:
#   completion-test.sh bash PROGRAM [COMPLETION]   bash, with bash-completion
#   completion-test.sh zsh PROGRAM [DIR]           zsh, through a pseudo-terminal
# COMPLETION is the bash completion file and DIR the folder of zsh's
# _glimmerdot (default: host/dist; "installed": the installed ones). A
# PROGRAM with a folder comes first on PATH; a bare name is the one on
# PATH.
# Exit 77 when the shell or bash-completion is missing.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dist="$here/../../../host/dist"
shell="$1"
# A bare name is the program on PATH (the installed one).
if [[ "$2" == */* ]]; then
  program="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
  export PATH="$(dirname "$program"):$PATH"
fi

# What each value completion must offer: the codec table's codecs, the
# presets fastest first, the two audio modes, panel rows.
cases=(
  "render --language |english japanese"
  "play --demo --visual-fx o|on off"
  "render --codec |h264 hevc vp9 av1"
  "render --preset |ultrafast superfast veryfast faster fast medium slow slower veryslow"
  "render --audio |encode copy"
  "render --audio c|copy"
  "play --machine-speed |slow fast"
)

if [[ $shell == bash ]]; then
  [[ -f /usr/share/bash-completion/bash_completion ]] || { echo "bash-completion is missing"; exit 77; }
  completion="${3:-$dist/glimmerdot.bash}"
  exec bash -c '
    source /usr/share/bash-completion/bash_completion
    if [[ "$1" == installed ]]; then _completion_loader glimmerdot; else source "$1"; fi
    shift
    complete -p glimmerdot | grep -q _glimmerdot || { echo "no completion for glimmerdot"; exit 1; }
    ask() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
            _glimmerdot glimmerdot; echo "${COMPREPLY[*]}"; }
    failed=0
    [[ "$(ask glimmerdot ren)" == render ]] || { echo "glimmerdot ren: $(ask glimmerdot ren)"; failed=1; }
    for c in "$@"; do
      line="${c%%|*}" want="${c#*|}"
      read -r -a words <<<"glimmerdot $line"
      [[ "$line" == *" " ]] && words+=("")
      got="$(ask "${words[@]}")"
      [[ "$got" == "$want" ]] || { echo "glimmerdot $line: \"$got\", wanted \"$want\""; failed=1; }
    done
    exit $failed' - "$completion" "${cases[@]}"
fi

# zsh: an interactive zsh in a pseudo-terminal (zsh/zpty) lists the
# values after a tab; each listing is read until it shows or 30 s pass.
command -v zsh >/dev/null || { echo "zsh is missing"; exit 77; }
folder="${3:-$dist}"
[[ "$folder" == installed ]] && folder=""
exec zsh -f -c '
  zmodload zsh/zpty || exit 77
  folder=$1; shift
  failed=0
  for c in "ren|render" "$@"; do
    line=${c%%|*} want=${c#*|}
    zpty z "zsh -f -i"
    zpty -w z "PS1=\">\"; fpath=(${folder:+$folder} \$fpath); autoload -U compinit; compinit -u; zstyle \":completion:*\" list-separator \"\"; print ready"
    all="" chunk=""
    for i in {1..300}; do zpty -r -t z chunk && all+=$chunk; [[ $all == *ready* ]] && break; sleep 0.1; done
    zpty -w -n z "glimmerdot $line"$'"'"'\t'"'"'
    all="" seen=0
    for i in {1..300}; do
      while zpty -r -t z chunk; do all+=$chunk; done
      plain=${all//$'"'"'\e'"'"'\[[0-9;?]#[A-Za-z]/}
      seen=1
      for value in ${=want}; do [[ $plain == *$value* ]] || seen=0; done
      (( seen )) && break
      sleep 0.1
    done
    zpty -d z
    (( seen )) || { print -r -- "glimmerdot $line: no $want in: ${(q)plain}"; failed=1; }
  done
  exit $failed' - "$folder" "${cases[@]}"
