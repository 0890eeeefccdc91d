# The setup the end-to-end scripts of `glimmerdot render` share. Sourced,
# with the program and the scratch folder:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/harness.sh" GLIMMERDOT WORKDIR
#
# It leaves `glimmerdot` as the program's absolute path (taken before the
# change of folder, so a relative one works too), WORKDIR emptied, made
# and the current folder (exit 2 when it cannot be), and the counters:
#   pass           counts a check that passed
#   fail MESSAGE   counts one that failed and prints MESSAGE, named by the
#                  variable test_name (the case or row under way)
#   summary        prints "N passed, N failed" (and ", N skipped" when the
#                  script counted skipped rows) and fails when any failed
# shellcheck shell=bash
set -uo pipefail

# shellcheck disable=SC2034 # the sourcing script's to use
glimmerdot="$(realpath "$1")"
work="$2"
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 2

passed=0
failed=0
test_name="${test_name:-}"
pass() { passed=$((passed + 1)); }
fail() {
  echo "FAIL [$test_name]: $*" >&2
  failed=$((failed + 1))
}
summary() {
  echo "$passed passed, $failed failed${skipped+, $skipped skipped}"
  ((failed == 0))
}
