#!/usr/bin/env bash
# The manual pages as a reader sees them (man's own rendering), against
# the program's --help they are made from:
#   man-pages-test.sh PROGRAM DIR   the pages DIR/glimmerdot*.1 (the build)
#   man-pages-test.sh PROGRAM       the installed pages, by name
# Each page has every option of its --help, the usage forms of --help as
# its synopsis (one form a line), every indented line of the text after
# the options (the codec and preset tables, as tables: each row a line of
# its own), an entry per option with its description under it, and none
# of CLI11's validator notation; groff sets it without a warning.
# glimmerdot(1) says its description once.
# The choices of the options render and play share are listed alike.
set -uo pipefail
program="$1"
dir="${2:-}"

failed=0
fail() { echo "$*"; failed=1; }

page_text() {
  if [[ -n "$dir" ]]; then
    MANWIDTH=100 man -l "$dir/$1.1" 2>/dev/null
  else
    MANWIDTH=100 man "$1" 2>/dev/null
  fi
}

# What groff warns of while setting the page at 80 columns (a line it
# cannot adjust).
page_warnings() {
  if [[ -n "$dir" ]]; then
    MANWIDTH=80 man --warnings -l "$dir/$1.1" 2>&1 >/dev/null
  else
    MANWIDTH=80 man --warnings "$1" 2>&1 >/dev/null
  fi
}

# --help of a page's command, and the text after its options.
help_of() { "$program" ${1:+"$1"} --help; }
# Blocks after the options that are no titled block of CLI11's own
# ("Subcommands:").
footer_of() {
  help_of "$1" | awk '/^Options:$/ { o = 1 } o && /^$/ { after = 1; block = ""; next }
    after && block == "" { block = /^[A-Z][A-Za-z ]*:$/ ? "titled" : "footer" } block == "footer"'
}

for page in glimmerdot glimmerdot-render glimmerdot-play; do
  subcommand="${page#glimmerdot}"; subcommand="${subcommand#-}"
  text="$(page_text "$page")"
  [[ -n "$text" ]] || { fail "$page(1): no page"; continue; }
  warnings="$(page_warnings "$page")"
  [[ -z "$warnings" ]] || fail "$page(1): groff warns: $warnings"
  help="$(help_of "$subcommand")"
  # Every option.
  while read -r option; do
    grep -qF -- "$option" <<<"$text" || fail "$page(1) lacks $option"
  done < <(grep -oE '^  (-[a-z],)?--[a-z-]+' <<<"$help" | sed 's/.*,//; s/^ *//')
  # The synopsis: each usage form on a line of its own.
  synopsis="$(sed -n '/^SYNOPSIS$/,/^[A-Z]/p' <<<"$text" | sed 's/^ *//')"
  while read -r form; do
    grep -qxF -- "$form" <<<"$synopsis" || fail "$page(1): the synopsis lacks \"$form\""
  done < <(sed -nE 's/^Usage: //p; s/^  or:  //p' <<<"$help")
  # The tables after the options, row for row.
  while IFS= read -r row; do
    grep -qxF -- "       ${row#  }" <<<"$text" || fail "$page(1): the row \"${row#  }\" is not a line of its own"
  done < <(footer_of "$subcommand" | grep '^  ')
  # CLI11's notation for its validators.
  if grep -nE '(INT|FLOAT|TEXT):(INT|FLOAT|TEXT)|in \[[-0-9.]+ - [-0-9.]+\]' <<<"$text"; then
    fail "$page(1) shows CLI11's validator notation"
  fi
  # An entry's description under its tag, not on the tag's line.
  if sed 's/ REQUIRED$//' <<<"$text" | grep -nE '^ {7}(-[a-z],)?--[a-z-]+ +(INT|FLOAT|TEXT)[^ ]* +[^ ]'; then
    fail "$page(1): an option's description is on its tag's line"
  fi
done

# glimmerdot(1): the description once, from the page's own text.
if grep -qF -- "$("$program" --help | head -1)" <<<"$(page_text glimmerdot)"; then
  fail "glimmerdot(1) repeats the one-line description of --help"
fi

# The choices render and play share, in the same order.
if "$program" play --help >/dev/null 2>&1; then
  while read -r option values; do
    theirs="$("$program" play --help | grep -oE -- "^  $option TEXT:\{[^}]*\}" | sed 's/.*TEXT://')"
    [[ -z "$theirs" || "$theirs" == "$values" ]] ||
      fail "$option: render lists $values, play $theirs"
  done < <("$program" render --help | sed -nE 's/^  (--[a-z-]+) TEXT:(\{[^}]*\}).*/\1 \2/p')
fi

[[ $failed -eq 0 ]] && echo "the manual pages read as --help says"
exit $failed
