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
#   killed      SIGKILL to the batch mid-render: its renders end too, and
#               leave nothing behind
#   stopped     SIGTSTP to the batch: its renders stop with it (none runs
#               on) and go on with it at SIGCONT
#   warnings    damaged inputs: each render's warning reaches the batch's
#               output, and the summary counts them
#   names       tags read as the decoder reads them from names that look
#               like FFmpeg's addresses, a name starting with "-", a blank
#               title, {ext}, and tags too long for one file name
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
count_frames() {
  ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$1"
}
small=(--size 160x120 --fps 10)
# Waits (up to 60 s) until COUNT renders are under way in DIRECTORY:
# their hidden temporary files are there.
wait_renders() { # wait_renders DIRECTORY COUNT
  for _ in $(seq 600); do
    [[ "$(find "$1" -name '.*' -type f 2>/dev/null | wc -l)" -ge "$2" ]] && return 0
    sleep 0.1
  done
  return 1
}
# A process's state letter (R, S, T, Z ...), or nothing once it is gone.
state() { sed -n 's/^[0-9]* (.*) \(.\) .*/\1/p' "/proc/$1/stat" 2>/dev/null; }
# Waits (up to 60 s) until every PID given is gone or a zombie.
wait_gone() { # wait_gone PID...
  local pid running
  for _ in $(seq 600); do
    running=0
    for pid in "$@"; do
      case "$(state "$pid")" in "" | Z) ;; *) running=1 ;; esac
    done
    ((running == 0)) && return 0
    sleep 0.1
  done
  return 1
}
# Waits (up to 60 s) until the process PID and its CHILDREN are stopped
# (state T); a child that ended before the stop (a zombie until PID reaps
# it) writes no more either, but one of them at least must be stopped.
wait_stopped() { # wait_stopped PID CHILD...
  local pid all some
  for _ in $(seq 600); do
    all=1 some=0
    [[ "$(state "$1")" == T ]] || all=0
    for pid in "${@:2}"; do
      case "$(state "$pid")" in T) some=1 ;; Z | "") ;; *) all=0 ;; esac
    done
    ((all == 1 && some == 1)) && return 0
    sleep 0.1
  done
  return 1
}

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
  # Until both renders are under way: their temporary files are there
  # (up to 60 s, for a busy machine).
  for _ in $(seq 600); do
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
killed)
  # Renders that would take minutes (x264's slowest preset on one thread),
  # far longer than the wait for them to end.
  for i in 1 2 3; do tone "long$i.flac" 120; done
  "$glimmerdot" render long1.flac long2.flac long3.flac -o out/ --size 1280x720 --preset veryslow --threads 1 \
    --jobs 3 --quiet 2>err.txt &
  pid=$!
  expect "three renders start" wait_renders out 3
  mapfile -t children < <(pgrep -P "$pid")
  expect "three children: ${children[*]}" test "${#children[@]}" -eq 3
  kill -KILL "$pid"
  wait "$pid"
  status=$?
  expect "exit status 137 (got $status)" test "$status" -eq 137
  expect "its renders end with it" wait_gone "${children[@]}"
  left="$(find out -type f)"
  expect "nothing left behind: $left" test -z "$left"
  # The same batch again at once: nothing of the first gets in its way.
  for i in 1 2 3; do tone "short$i.flac" 1; done
  "$glimmerdot" render short1.flac short2.flac short3.flac -o out/ "${small[@]}" 2>again.txt
  expect "the next batch: $(tail -n 1 again.txt)" grep -qx 'glimmerdot: 3 done, 0 skipped, 0 failed' again.txt
  ;;
stopped)
  for i in 1 2; do tone "song$i.flac" 30; done
  # Started as a shell with job control starts a job: in a process group
  # of its own, with SIGTSTP at its default (a test runner may start the
  # test in a session of its own, whose orphaned process group would have
  # the stop discarded, or with SIGTSTP ignored).
  python3 -c 'import os, signal, sys
os.setpgid(0, 0)
signal.signal(signal.SIGTSTP, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])' "$glimmerdot" render song1.flac song2.flac -o out/ --size 640x360 --jobs 2 \
    --quiet 2>err.txt &
  pid=$!
  expect "two renders start" wait_renders out 2
  mapfile -t children < <(pgrep -P "$pid")
  kill -TSTP "$pid"
  stopped_ok=0
  wait_stopped "$pid" "${children[@]}" && stopped_ok=1
  states="$(for p in "$pid" "${children[@]}"; do printf '%s:%s ' "$p" "$(state "$p")"; done)"
  expect "the batch and its renders stop: $states" test "$stopped_ok" -eq 1
  kill -CONT "$pid"
  wait "$pid"
  status=$?
  expect "exit status 0 after SIGCONT (got $status): $(cat err.txt)" test "$status" -eq 0
  expect "both videos whole" test "$(count_frames out/song1.mp4) $(count_frames out/song2.mp4)" == "900 900"
  ;;
warnings)
  tone good.flac 2
  tone whole.wav 3 -c:a pcm_s16le
  tone whole.mp3 3 -c:a libmp3lame
  head -c 100000 whole.wav >cut.wav
  head -c "$(($(stat -c %s whole.mp3) / 3))" whole.mp3 >cut-short.mp3
  "$glimmerdot" render good.flac cut.wav cut-short.mp3 -o videos/ "${small[@]}" --quiet 2>err.txt
  status=$?
  expect "exit status 0 (got $status)" test "$status" -eq 0
  expect "a warning naming cut.wav: $(cat err.txt)" grep -q '^glimmerdot: warning: cut.wav: .*the video has what decodes$' err.txt
  expect "a warning naming cut-short.mp3" grep -q '^glimmerdot: warning: cut-short.mp3: .*the video has what decodes$' err.txt
  expect "none for good.flac" test "$(grep -c 'good.flac' err.txt)" -eq 0
  expect "the summary counts them" grep -qx 'glimmerdot: 3 done (2 with warnings), 0 skipped, 0 failed' err.txt
  ;;
names)
  # Names the decoder opens as files: the tags come from the file itself,
  # and standard input (a pipe that never ends) is never read.
  tone live.flac 1 -metadata album=Live -metadata track=3 -metadata title=Song
  tone piped.flac 1 -metadata album=Piped -metadata track=4
  tone dash.wav 1 -c:a pcm_s16le
  mv live.flac "AC-DC:Live.flac"
  mv piped.flac "pipe:x.flac"
  mv dash.wav ./-live.wav
  mkfifo held
  exec 3<>held
  timeout 120 "$glimmerdot" render "AC-DC:Live.flac" "pipe:x.flac" -o '{album}/{track} {title}.mkv' "${small[@]}" \
    --quiet <held 2>err.txt
  status=$?
  exec 3<&-
  expect "exit status 0 (got $status): $(cat err.txt)" test "$status" -eq 0
  expect "names from the tags: $(find . -name '*.mkv' | LC_ALL=C sort | tr '\n' ' ')" \
    test -f "Live/03 Song.mkv" -a -f "Piped/04 pipe_x.mkv"
  # A name starting with "-" after "--".
  "$glimmerdot" render "${small[@]}" --quiet -o dash/ -- -live.wav 2>err.txt
  status=$?
  expect "an input named -live.wav: exit status $status, $(cat err.txt)" test "$status" -eq 0 -a -f dash/-live.mp4
  # A title of blanks is no title; {ext} tells song.flac from song.mp3.
  mkdir -p src
  tone src/song.flac 1 -metadata artist=Band -metadata title="   "
  tone src/song.mp3 1 -c:a libmp3lame -metadata artist=Band -metadata title="   "
  "$glimmerdot" render src/song.flac src/song.mp3 -o 'ext/{artist} - {title}.{ext}.mp4' "${small[@]}" --quiet 2>err.txt
  expect "{ext} and a blank title: $(listing ext | tr '\n' ' ')" \
    test "$(listing ext | tr '\n' ' ')" == "Band - song.flac.mp4 Band - song.mp3.mp4 "
  "$glimmerdot" render src/song.flac src/song.mp3 -o same/ "${small[@]}" --quiet 2>err.txt
  expect "the same name: {ext} suggested: $(cat err.txt)" grep -q "{ext}" err.txt
  # Tags of 144 characters: "A - T.mp4" would be 300 bytes; the fields
  # are shortened so that the name fits the folder's 255.
  long_artist="$(printf 'Orchestra%.0s' $(seq 16))"
  long_title="$(printf 'Symphonie%.0s' $(seq 16))"
  tone long.flac 1 -metadata artist="$long_artist" -metadata title="$long_title"
  "$glimmerdot" render long.flac -o 'lt/{artist} - {title}.mp4' "${small[@]}" 2>err.txt
  status=$?
  expect "long tags: exit status 0 (got $status): $(cat err.txt)" test "$status" -eq 0
  name="$(listing lt)"
  expect "long tags: one video of at most 255 bytes: $name" test "$(printf '%s' "$name" | wc -c)" -le 255 -a \
    "$(find lt -type f | wc -l)" -eq 1 -a "${name:0:20}" == "${long_artist:0:20}"
  expect "long tags: nothing hidden left" test -z "$(find lt -name '.*')"
  ;;
*)
  echo "batch-test.sh: unknown case $case_name" >&2
  exit 2
  ;;
esac

summary
