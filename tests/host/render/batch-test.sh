#!/usr/bin/env bash
# `glimmerdot render` with many inputs, one case a run:
#
#   batch-test.sh CASE GLIMMERDOT WORKDIR
#
#   failures    three short files, one broken: two videos, one error line
#               naming the broken file, exit 1; the same command again
#               skips both videos and renders nothing
#   tags        -o 'v/{artist} - {title}.mkv' with tags holding "/" and
#               non-Latin letters: the names are made safe, the letters kept
#   interrupt   Ctrl-C (SIGINT to the process group) mid-batch: exit 130,
#               nothing half-written and no temporary file left
#   duplicates  two inputs that would get the same output: refused before
#               anything starts
# Prints "N passed, N failed" and exits non-zero on any failure.
case_name="$1"
test_name="$case_name"
# shellcheck source-path=SCRIPTDIR source=harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh" "$2" "$3"

# expect WHAT COMMAND...: passes when COMMAND succeeds.
expect() {
  local what="$1"; shift
  if "$@"; then pass; else fail "$what"; fi
}

# A short tone with tags: tone FILE SECONDS [ffmpeg options...]
tone() {
  local file="$1" seconds="$2"; shift 2
  ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" "$@" "$file"
}
# The files a folder holds, one a line, sorted.
listing() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort); }
streams() { ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$1" | LC_ALL=C sort | tr '\n' ' '; }
small=(--size 160x120 --fps 10)

case "$case_name" in
failures)
  tone one.flac 1
  tone two.mp3 1 -c:a libmp3lame
  head -c 20000 /dev/urandom >broken.mp3
  "$glimmerdot" render one.flac broken.mp3 two.mp3 -o videos/ "${small[@]}" --jobs 2 2>err.txt
  status=$?
  expect "exit status 1 (got $status)" test "$status" -eq 1
  expect "two videos: $(listing videos | tr '\n' ' ')" test "$(listing videos | tr '\n' ' ')" == "one.mp4 two.mp4 "
  expect "each with sound: $(streams videos/one.mp4)" test "$(streams videos/one.mp4)" == "audio video "
  expect "one error line, naming broken.mp3: $(cat err.txt)" \
    test "$(grep -v -e ': wrote ' -e ' done, ' err.txt)" == "glimmerdot: broken.mp3: not a media file FFmpeg can read"
  expect "the summary" grep -qx 'glimmerdot: 2 done, 0 skipped, 1 failed' err.txt
  before="$(stat -c %Y videos/one.mp4 videos/two.mp4)"
  "$glimmerdot" render one.flac broken.mp3 two.mp3 -o videos/ "${small[@]}" 2>again.txt
  status=$?
  expect "again: exit status 1 for the broken file (got $status)" test "$status" -eq 1
  expect "again: both skipped" grep -qx 'glimmerdot: 0 done, 2 skipped, 1 failed' again.txt
  expect "again: the videos untouched" test "$(stat -c %Y videos/one.mp4 videos/two.mp4)" == "$before"
  "$glimmerdot" render one.flac two.mp3 -o videos/ "${small[@]}" -y 2>replace.txt
  expect "-y renders them again" grep -qx 'glimmerdot: 2 done, 0 skipped, 0 failed' replace.txt
  ;;
tags)
  tone a.flac 1 -metadata artist="AC/DC" -metadata title="Back: In Black?"
  tone b.ogg 1 -c:a libvorbis -metadata artist="宇多田ヒカル" -metadata title="Первая любовь"
  tone c.wav 1
  "$glimmerdot" render a.flac b.ogg c.wav -o 'v/{artist} - {title}.mkv' "${small[@]}" --quiet 2>err.txt
  status=$?
  expect "exit status 0 (got $status): $(cat err.txt)" test "$status" -eq 0
  expect "quiet: nothing on standard error" test ! -s err.txt
  want=$'AC_DC - Back_ In Black_.mkv\nUnknown Artist - c.mkv\n宇多田ヒカル - Первая любовь.mkv'
  expect "names: $(listing v | tr '\n' '|')" test "$(listing v)" == "$want"
  expect "Matroska from the extension" test "$(ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 \
    "v/AC_DC - Back_ In Black_.mkv")" == "matroska,webm"
  ;;
interrupt)
  for i in 1 2 3 4; do tone "long$i.flac" 30; done
  setsid "$glimmerdot" render long1.flac long2.flac long3.flac long4.flac -o out/videos/ --size 640x360 \
    --jobs 2 2>err.txt &
  pid=$!
  # Until both renders are under way: their temporary files are there.
  for _ in $(seq 100); do
    [[ "$(find out -type f 2>/dev/null | wc -l)" -ge 2 ]] && break
    sleep 0.1
  done
  kill -INT -- "-$pid"
  wait "$pid"
  status=$?
  expect "exit status 130 (got $status)" test "$status" -eq 130
  left="$(find out -type f 2>/dev/null)"
  expect "nothing half-written: $left" test -z "$left"
  expect "no render left running" test -z "$(pgrep -g "$pid" 2>/dev/null)"
  expect "it says so" grep -q 'interrupted' err.txt
  ;;
duplicates)
  mkdir -p a b
  tone a/song.flac 1
  tone b/song.flac 1
  tone other.flac 1
  "$glimmerdot" render other.flac a/song.flac b/song.flac -o videos/ "${small[@]}" 2>err.txt
  status=$?
  expect "exit status 1 (got $status)" test "$status" -eq 1
  expect "the message names both: $(cat err.txt)" \
    grep -qx 'glimmerdot: a/song.flac and b/song.flac: would both be written to videos/song.mp4.*' err.txt
  expect "nothing started" test ! -e videos
  "$glimmerdot" render other.flac a/song.flac -o single.mp4 "${small[@]}" 2>single.txt
  expect "several inputs into one file name are refused" grep -q 'would both be written to single.mp4' single.txt
  expect "and nothing written" test ! -e single.mp4
  ;;
*)
  echo "batch-test.sh: unknown case $case_name" >&2
  exit 2
  ;;
esac

summary
