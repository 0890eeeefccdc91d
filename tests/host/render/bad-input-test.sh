#!/usr/bin/env bash
# Bad input to `glimmerdot render`, one row of the table per case.
#
#   bad-input-test.sh GLIMMERDOT WORKDIR
#
# Every row must end with a non-zero exit status (1, or 128 + the signal
# for an interrupt), exactly one line on standard error that names the
# file and the reason, nothing at the output path (no temporary file in
# its directory either), and the files already there (an output, an
# input with its links) byte for byte unchanged.
# Prints "N passed, N failed, N skipped" and exits non-zero on any failure.
# shellcheck source-path=SCRIPTDIR source=harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh" "$1" "$2"
# Failures name the row under way.
declare -n test_name=row_name
row_name=setup

skipped=0
skip() {
  echo "SKIP [$row_name]: $*" >&2
  skipped=$((skipped + 1))
}

# The inputs, made here.
tone=(-f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3")
ffmpeg -v error "${tone[@]}" -c:a libmp3lame tone.mp3
ffmpeg -v error "${tone[@]}" -c:a pcm_s16le tone.wav
head -c "$(($(stat -c %s tone.mp3) / 3))" tone.mp3 >cut.mp3
head -c 100000 tone.wav >cut.wav
head -c 20000 /dev/urandom >noise.bin
printf 'Artist - Title\nThis is a text file, not music.\n' >notes.txt
ffmpeg -v error -f lavfi -i "testsrc=size=64x48:rate=10:duration=1" -c:v libx264 silent.mp4
: >empty.mp3
mkdir folder.mp3 out
echo "not a directory" >plain
# The existing output: content that a render could never write. An input
# in the output's folder, with a symbolic and a hard link to it.
mkdir pristine
printf 'keep me\n' >pristine/existing.mp4
ffmpeg -v error "${tone[@]}" -c:a aac pristine/song.mp4
kept=(existing.mp4 song.mp4 soft.mp4 hard.mp4)
# Lays them out anew (after a row that changed them, so that the next
# row starts as the first did).
lay_kept() {
  rm -f out/existing.mp4 out/song.mp4 out/soft.mp4 out/hard.mp4
  cp pristine/existing.mp4 pristine/song.mp4 out/
  ln -s song.mp4 out/soft.mp4
  ln out/song.mp4 out/hard.mp4
}
lay_kept
declare -A kept_sum
for name in "${kept[@]}"; do kept_sum[$name]="$(cksum <"out/$name")"; done

# The table. Columns, split at "|":
#   name | how to run | exit status | part of the message | output | arguments
# How to run: "plain"; "limit" under ulimit -f; "readonly" and "full" in
# a private mount namespace with a read-only or a 64 KB tmpfs at out/;
# "INT", "TERM" and "HUP" send that signal once the render is under way.
rows=(
  "missing file|plain|1|missing.mp3: no such file|out/a.mp4|missing.mp3 -o out/a.mp4"
  "directory|plain|1|folder.mp3: is a directory|out/a.mp4|folder.mp3 -o out/a.mp4"
  "empty file|plain|1|empty.mp3: is empty|out/a.mp4|empty.mp3 -o out/a.mp4"
  "truncated mp3, --strict|plain|1|cut.mp3: damaged or truncated: the audio stops at 1.0 s of 3.0 s|out/a.mp4|cut.mp3 -o out/a.mp4 --strict"
  "truncated wav, --strict|plain|1|cut.wav: truncated: the file ends at 1.1 s, its WAV header says 3.0 s|out/a.mp4|cut.wav -o out/a.mp4 --strict"
  "random bytes|plain|1|noise.bin: not a media file|out/a.mp4|noise.bin -o out/a.mp4"
  "text file|plain|1|notes.txt: not a media file|out/a.mp4|notes.txt -o out/a.mp4"
  "video without audio|plain|1|silent.mp4: has no audio stream|out/a.mp4|silent.mp4 -o out/a.mp4"
  "unknown output extension|plain|1|out/a.xyz: unknown output type|out/a.xyz|tone.wav -o out/a.xyz"
  "size 0|plain|1|--size 0x0: width and height must lie between|out/a.mp4|tone.wav -o out/a.mp4 --size 0x0"
  "negative size|plain|1|--size -160x90: width and height must lie between|out/a.mp4|tone.wav -o out/a.mp4 --size -160x90"
  "size above 16384|plain|1|--size 16400x90: width and height must lie between|out/a.mp4|tone.wav -o out/a.mp4 --size 16400x90"
  "fps 0|plain|1|--fps 0: must lie between 1 and 240|out/a.mp4|tone.wav -o out/a.mp4 --fps 0"
  "negative fps|plain|1|--fps -30: must lie between 1 and 240|out/a.mp4|tone.wav -o out/a.mp4 --fps -30"
  "fps above 240|plain|1|--fps 241: must lie between 1 and 240|out/a.mp4|tone.wav -o out/a.mp4 --fps 241"
  "duration -1|plain|1|--duration: must be a number of seconds above 0 and at most 10000000|out/a.mp4|tone.wav -o out/a.mp4 --duration -1"
  "duration 1e9|plain|1|--duration: must be a number of seconds above 0 and at most 10000000|out/a.mp4|tone.wav -o out/a.mp4 --duration 1e9"
  "start 1e9|plain|1|--start: must be a number of seconds between 0 and 10000000|out/a.mp4|tone.wav -o out/a.mp4 --start 1e9"
  "crf -1|plain|1|--crf -1: must lie between 0 and 51|out/a.mp4|tone.wav -o out/a.mp4 --crf -1"
  "threads -1|plain|1|--threads: must be a whole number between 0 and 256, not -1|out/a.mp4|tone.wav -o out/a.mp4 --threads -1"
  "threads 1.5|plain|1|--threads: must be a whole number between 0 and 256, not 1.5|out/a.mp4|tone.wav -o out/a.mp4 --threads 1.5"
  "threads 257|plain|1|--threads: must be a whole number between 0 and 256, not 257|out/a.mp4|tone.wav -o out/a.mp4 --threads 257"
  "size past 32 bits|plain|1|width and height must lie between|out/a.mp4|tone.wav -o out/a.mp4 --size 99999999999x90"
  "size with a sign|plain|1|--size +320x+240: must be WIDTHxHEIGHT|out/a.mp4|tone.wav -o out/a.mp4 --size +320x+240"
  "start past the end into a new folder|plain|1|tone.wav: the start, 5.00 s, lies after the end|out/new/a.mp4|tone.wav -o out/new/a.mp4 --start 5"
  "directory under a file|plain|1|plain/a.mp4: plain is not a directory|plain/a.mp4|tone.wav -o plain/a.mp4"
  "read-only directory|readonly|1|out/a.mp4: cannot write to the directory out|out/a.mp4|tone.wav -o out/a.mp4"
  "existing output without -y|plain|1|out/existing.mp4: already exists|out/existing.mp4|tone.wav -o out/existing.mp4"
  "file size limit|limit|1|out/a.mp4: cannot be written: file too large|out/a.mp4|--demo -o out/a.mp4 --size 640x360"
  "full disk|full|1|out/a.mp4: cannot be written: no space left on device|out/a.mp4|--demo -o out/a.mp4 --size 640x360"
  "SIGINT mid-render|INT|130|out/a.mp4: interrupted|out/a.mp4|--demo -o out/a.mp4 --size 320x180"
  "SIGTERM mid-render|TERM|143|out/a.mp4: interrupted|out/a.mp4|--demo -o out/a.mp4 --size 320x180"
  "SIGHUP mid-render|HUP|129|out/a.mp4: interrupted|out/a.mp4|--demo -o out/a.mp4 --size 320x180"
  "SIGHUP mid-render of PNGs|HUP|129|out/%04d.png: interrupted|out/%04d.png|--demo -o out/%04d.png --size 320x180"
  "-y onto the input|plain|1|out/song.mp4: is the input file|out/song.mp4|out/song.mp4 -o out/song.mp4 -y"
  "-y onto a symbolic link to the input|plain|1|out/soft.mp4: is the input file|out/soft.mp4|out/song.mp4 -o out/soft.mp4 -y"
  "-y onto a hard link to the input|plain|1|out/hard.mp4: is the input file|out/hard.mp4|out/song.mp4 -o out/hard.mp4 -y"
  "-y onto the input named by a link|plain|1|out/song.mp4: is the input file|out/song.mp4|out/soft.mp4 -o out/song.mp4 -y"
  "the input without -y|plain|1|out/song.mp4: is the input file|out/song.mp4|out/song.mp4 -o out/song.mp4"
  "PNG pattern with space padding|plain|1|out/%5d.png: '%5d' is no frame number|out/%5d.png|tone.wav -o out/%5d.png"
)

# A private mount namespace, where one can be had, for the mounted rows:
# the mount vanishes with the run, so everything is checked inside it.
private=(unshare --mount --map-root-user)
if ! "${private[@]}" sh -c 'mount -t tmpfs -o size=64k none out && umount out' 2>/dev/null; then
  private=()
fi

# The render of one row; leaves its exit status in status.txt, its
# standard error in message.txt and the output directory's listing in
# listing.txt.
run_row() { # run_row HOW ARGS...
  local how="$1"
  shift
  local output_dir
  output_dir="$(dirname "$output")"
  case "$how" in
  plain)
    "$glimmerdot" render "$@" --quiet 2>message.txt >/dev/null
    echo $? >status.txt
    ;;
  limit)
    # 64 blocks of 1 KB: the first seconds of video pass it.
    (ulimit -f 64 && exec "$glimmerdot" render "$@" --quiet 2>message.txt >/dev/null)
    echo $? >status.txt
    ;;
  readonly | full)
    local options="size=64k"
    [[ "$how" == readonly ]] && options="ro"
    # shellcheck disable=SC2016 # expanded by the inner shell
    "${private[@]}" sh -c 'mount -t tmpfs -o "$0" none out || exit 99
      "$@" --quiet 2>message.txt >/dev/null
      echo $? >status.txt
      ls -A out >listing.txt' "$options" "$glimmerdot" render "$@"
    return
    ;;
  INT | TERM | HUP)
    "$glimmerdot" render "$@" --quiet 2>message.txt >/dev/null &
    local pid=$! name
    name="$(basename "$output")"
    # Under way once its temporary file, or a PNG in its temporary
    # folder, is there.
    # A busy machine may take long to start it: up to 60 s.
    for _ in $(seq 1200); do
      compgen -G "$output_dir/.$name.*" >/dev/null && break
      compgen -G "$output_dir/.glimmerdot-*/*" >/dev/null && break
      sleep 0.05
    done
    sleep 0.3
    kill -"$how" "$pid"
    wait "$pid"
    echo $? >status.txt
    ;;
  esac
  # A folder made under out/ for the output counts as left behind too.
  [[ "$output_dir" == out/* ]] && output_dir=out
  if [[ -d "$output_dir" ]]; then ls -A "$output_dir" >listing.txt; else : >listing.txt; fi
}

for row in "${rows[@]}"; do
  IFS='|' read -r row_name how want_status part output arguments <<<"$row"
  if [[ ("$how" == readonly || "$how" == full) && ${#private[@]} -eq 0 ]]; then
    skip "no private mount namespace for a tmpfs here (tests run as root, where a chmod 555 directory is writable)"
    continue
  fi
  rm -f status.txt message.txt listing.txt
  read -ra args <<<"$arguments"
  run_row "$how" "${args[@]}"

  status="$(cat status.txt 2>/dev/null)"
  if [[ "$status" == "$want_status" ]]; then pass; else fail "exit status '$status', want $want_status"; fi
  lines="$(wc -l 2>/dev/null <message.txt)"
  if [[ "$lines" == 1 ]]; then pass; else fail "$lines lines of message: '$(cat message.txt 2>/dev/null)'"; fi
  message="$(head -n 1 message.txt 2>/dev/null)"
  if [[ "$message" == "glimmerdot: "*"$part"* ]]; then pass; else fail "message '$message' lacks '$part'"; fi

  changed=()
  for name in "${kept[@]}"; do
    [[ "$(cksum <"out/$name" 2>/dev/null)" == "${kept_sum[$name]}" ]] || changed+=("$name")
  done
  [[ -L out/soft.mp4 ]] || changed+=("soft.mp4 (no longer a link)")
  if ((${#changed[@]} == 0)); then pass; else
    fail "changed: ${changed[*]}"
    lay_kept
  fi
  # Anything else in out/ was left by the row.
  left="$(grep -vx -e existing.mp4 -e song.mp4 -e soft.mp4 -e hard.mp4 listing.txt)"
  if [[ -z "$left" ]]; then pass; else fail "left behind: $(echo "$left" | tr '\n' ' ')"; fi
  # Whatever a failing row left must not count against the next one.
  find out -mindepth 1 -maxdepth 1 ! -name existing.mp4 ! -name song.mp4 ! -name soft.mp4 ! -name hard.mp4 \
    -exec rm -rf {} +
done

row_name=summary
summary
