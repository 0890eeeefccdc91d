# Splits a command's --help for its manual page (ManPage.cmake):
#   awk -v part=head     what help2man reads: the description, the usage
#                        line, the positionals, options and subcommands
#   awk -v part=footer   the text CLI11 prints after the options (the
#                        command's footer), as roff for the page's own
#                        section: its prose as filled paragraphs, its
#                        indented lines (tables, forms) as they stand
#   awk -v part=page     help2man's page, with each option's tag (the
#                        line after .TP) set flush left, not stretched,
#                        and a long list of values broken after a comma
# The footer is every block after the options' that is not a titled
# block of CLI11's own ("Subcommands:").
# Each of these characters as roff's escape of it, built by joining
# strings, since awks differ in what a backslash means in a replacement.
function escape(text, character, replacement,    out, at) {
    out = ""
    while ((at = index(text, character)) > 0) {
        out = out substr(text, 1, at - 1) replacement
        text = substr(text, at + 1)
    }
    return out text
}
function roff(text) {
    text = escape(text, "\\", "\\e")
    text = escape(text, "-", "\\-")
    if (text ~ /^[.']/) text = "\\&" text
    return text
}
part == "page" {
    if (afterTp) {
        print ".na"
        print escape($0, ",", ",\\:")
        print ".ad"
    } else {
        print
    }
    afterTp = $0 == ".TP"
    next
}
BEGIN { state = "head" }
state == "head" && /^Options:$/ { state = "options" }
state == "options" && /^$/ { state = "after"; if (part == "head") print; next }
state == "after" && /^$/ { if (part == "head") print; next }
state == "after" { state = /^[A-Z][A-Za-z ]*:$/ ? "titled" : "footer" }
state == "titled" && /^$/ { state = "after" }
state != "footer" { if (part == "head") print; next }
part == "footer" {
    if (/^  /) {
        if (!verbatim) print ".PP\n.nf"
        verbatim = 1
        print roff(substr($0, 3))
        next
    }
    if (verbatim) print ".fi"
    # A new paragraph where a sentence ends with the line and the next
    # line begins another, or after an indented block.
    if (verbatim || NR == 1 || lastLine ~ /[.:]$/ && /^[A-Z]/ || started == 0) print ".PP"
    verbatim = 0
    started = 1
    lastLine = $0
    print roff($0)
}
END { if (part == "footer" && verbatim) print ".fi" }
