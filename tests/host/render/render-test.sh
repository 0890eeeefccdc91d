#!/usr/bin/env bash
# End-to-end runs of `glimmerdot render`, checked with ffprobe.
#
#   render-test.sh CASE GLIMMERDOT WORKDIR
#
# Each case renders a few seconds of the demo song (or of files made here
# with ffmpeg) at small sizes and checks codec, size, pixel format, frame
# count = duration x fps, and an audio stream whose duration matches.
# Prints "N passed, N failed" and exits non-zero on any failure, or 77
# when what a case needs is not there (a FUSE mount, a terminal).
case_name="$1"
test_name="$case_name"
# shellcheck source-path=SCRIPTDIR source=harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh" "$2" "$3"

check() { # check DESCRIPTION ACTUAL EXPECTED
  if [[ "$2" == "$3" ]]; then pass; else fail "$1: got '$2', want '$3'"; fi
}
near() { # near DESCRIPTION ACTUAL EXPECTED TOLERANCE
  if python3 -c "import sys; a, e, t = map(float, sys.argv[1:]); sys.exit(0 if abs(a - e) <= t else 1)" "$2" "$3" "$4" 2>/dev/null; then
    pass
  else
    fail "$1: got '$2', want $3 within $4"
  fi
}

render() { "$glimmerdot" render "$@"; }
skip_case() {
  echo "SKIP [$case_name]: $*"
  exit 77
}
# Waits (up to 60 s, for a busy machine) until a render is under way: its
# temporary file, or a PNG in its temporary folder, is in DIRECTORY.
wait_under_way() { # wait_under_way DIRECTORY
  for _ in $(seq 1200); do
    compgen -G "$1/.*.mp4.*" >/dev/null && return
    compgen -G "$1/.glimmerdot-*/*" >/dev/null && return
    sleep 0.05
  done
}

# One field of the first stream of a kind: probe FILE v|a FIELD
probe() {
  ffprobe -v error -select_streams "$2:0" -show_entries "stream=$3" -of default=noprint_wrappers=1:nokey=1 "$1" | head -n 1
}
# Frames (video) or packets counted by reading the stream.
count_frames() {
  ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$1"
}
# The audio's duration in seconds: the stream's, the container's tag, or
# the end of its last packet.
audio_seconds() {
  local d
  d="$(probe "$1" a duration)"
  if [[ -z "$d" || "$d" == "N/A" ]]; then
    d="$(ffprobe -v error -select_streams a:0 -show_entries stream_tags=DURATION -of default=nw=1:nk=1 "$1" | head -n 1)"
    if [[ "$d" == *:* ]]; then
      d="$(python3 -c "import sys; h, m, s = sys.argv[1].split(':'); print(int(h) * 3600 + int(m) * 60 + float(s))" "$d")"
    fi
  fi
  echo "$d"
}

# The video's duration in seconds, as audio_seconds finds the sound's.
video_seconds() {
  local d
  d="$(probe "$1" v duration)"
  if [[ -z "$d" || "$d" == "N/A" ]]; then
    d="$(ffprobe -v error -select_streams v:0 -show_entries stream_tags=DURATION -of default=nw=1:nk=1 "$1" | head -n 1)"
    if [[ "$d" == *:* ]]; then
      d="$(python3 -c "import sys; h, m, s = sys.argv[1].split(':'); print(int(h) * 3600 + int(m) * 60 + float(s))" "$d")"
    fi
  fi
  echo "$d"
}
format_seconds() { ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$1"; }

# check_video FILE CODEC WIDTH HEIGHT PIXFMT FRAMES
check_video() {
  check "$1 codec" "$(probe "$1" v codec_name)" "$2"
  check "$1 width" "$(probe "$1" v width)" "$3"
  check "$1 height" "$(probe "$1" v height)" "$4"
  check "$1 pixel format" "$(probe "$1" v pix_fmt)" "$5"
  check "$1 frames" "$(count_frames "$1")" "$6"
}
# check_audio FILE CODEC SECONDS: within a 20 ms (Opus frames: one
# packet) of the video's length.
check_audio() {
  check "$1 audio codec" "$(probe "$1" a codec_name)" "$2"
  near "$1 audio duration" "$(audio_seconds "$1")" "$3" 0.021
}
# The largest luma byte of frame N, to tell a picture from black.
peak_luma() {
  ffmpeg -v error -i "$1" -vf "select=eq(n\,$2)" -frames:v 1 -f rawvideo -pix_fmt gray - |
    python3 -c "import sys; d = sys.stdin.buffer.read(); print(max(d) if d else 0)"
}

small=(--size 160x90 --quiet)

case "$case_name" in
mp4 | mov | mkv | webm)
  declare -A vcodec=([mp4]=h264 [mov]=h264 [mkv]=h264 [webm]=vp9)
  declare -A acodec=([mp4]=aac [mov]=aac [mkv]=flac [webm]=opus)
  render --demo -o "out.$case_name" --duration 2 "${small[@]}"
  check "exit status" "$?" 0
  check_video "out.$case_name" "${vcodec[$case_name]}" 160 90 yuv420p 60
  check_audio "out.$case_name" "${acodec[$case_name]}" 2.0
  check "no temporary file left" "$(ls -A | grep -vc "^out.$case_name\$")" 0
  ;;

codecs)
  # Each codec in each container that takes it: codec, size, pixel
  # format, frames and the container's audio; HEVC in MP4 and MOV tagged
  # hvc1 for the players that need it.
  declare -A acodec=([mp4]=aac [mov]=aac [mkv]=flac [webm]=opus)
  for pair in mp4:h264 mp4:hevc mp4:av1 mov:h264 mov:hevc mkv:h264 mkv:hevc mkv:vp9 mkv:av1 webm:vp9 webm:av1; do
    container="${pair%%:*}" codec="${pair##*:}"
    out="$codec.$container"
    render --demo -o "$out" --codec "$codec" --duration 1 "${small[@]}"
    check "exit status for $out" "$?" 0
    check_video "$out" "$codec" 160 90 yuv420p 30
    check_audio "$out" "${acodec[$container]}" 1.0
  done
  check "HEVC in MP4 tagged" "$(probe hevc.mp4 v codec_tag_string)" hvc1
  check "HEVC in MOV tagged" "$(probe hevc.mov v codec_tag_string)" hvc1
  check "nothing else written" "$(ls -A | grep -vc '^[a-z0-9]*\.\(mp4\|mov\|mkv\|webm\)$')" 0
  # The preset and quality reach the encoder: a lower --crf gives a
  # larger file of the same frames.
  render --demo -o coarse.webm --crf 50 --preset ultrafast --duration 1 "${small[@]}"
  render --demo -o fine.webm --crf 10 --preset ultrafast --duration 1 "${small[@]}"
  if (($(stat -c %s fine.webm) > $(stat -c %s coarse.webm))); then pass; else fail "--crf does not reach VP9"; fi
  # One encoder thread, as a batch on a small machine gives each job.
  render --demo -o one-thread.mp4 --threads 1 --duration 1 "${small[@]}"
  check "exit status with --threads 1" "$?" 0
  check_video one-thread.mp4 h264 160 90 yuv420p 30
  ;;

source-audio)
  # The output's sound is the source's own: rate, channels and bits, the
  # samples themselves where the codec is lossless, from --start on.
  ffmpeg -v error -f lavfi -i "anoisesrc=sample_rate=96000:duration=2.5:seed=4" \
    -filter_complex "[0]pan=5.1|c0=c0|c1=0.5*c0|c2=0.25*c0|c3=0.1*c0|c4=0.7*c0|c5=0.3*c0" -c:a flac -sample_fmt s32 \
    -metadata title="Six Channels" -metadata artist=Tester -metadata album=Tests -metadata date=2024 \
    -metadata track=3 six.flac
  render six.flac -o six.mkv --start 0.5 --duration 1 "${small[@]}"
  check "exit status" "$?" 0
  check "FLAC layout" "$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channel_layout,bits_per_raw_sample -of csv=p=0 six.mkv)" "flac,96000,5.1,24"
  ffmpeg -v error -i six.flac -f s32le source.raw
  ffmpeg -v error -i six.mkv -f s32le output.raw
  # 6 channels of 4 bytes: the range 0.5 s .. 1.5 s of the source.
  if cmp -s output.raw <(tail -c +$((48000 * 24 + 1)) source.raw | head -c $((96000 * 24))); then
    pass
  else
    fail "the FLAC's samples are not the source's from 0.5 s to 1.5 s"
  fi
  render six.flac -o six.mp4 --duration 1 "${small[@]}"
  check "AAC keeps rate and channels" "$(probe six.mp4 a sample_rate),$(probe six.mp4 a channels)" "96000,6"
  check_audio six.mp4 aac 1.0
  render six.flac -o six.webm --duration 1 "${small[@]}"
  check "Opus at 48 kHz with the channels" "$(probe six.webm a sample_rate),$(probe six.webm a channels)" "48000,6"
  ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=192000:duration=1.2" -c:a pcm_s24le high.wav
  render high.wav -o high.mp4 "${small[@]}"
  check "AAC at its highest rate for 192 kHz" "$(probe high.mp4 a sample_rate)" 96000
  render high.wav -o high.mkv "${small[@]}"
  check "FLAC keeps 192 kHz 24-bit" "$(probe high.mkv a sample_rate),$(probe high.mkv a bits_per_raw_sample)" "192000,24"
  check_audio high.mkv flac 1.2
  # The tags go into the container.
  for out in six.mkv six.mp4; do
    tags="$(ffprobe -v error -show_entries format_tags=title,artist,album,date,track -of default=nw=1:nk=1 "$out" | sort | tr '\n' ,)"
    check "tags of $out" "$tags" "2024,3,Six Channels,Tester,Tests,"
  done
  # --audio copy passes the source's packets through.
  ffmpeg -v error -f lavfi -i "sine=frequency=300:duration=3" -c:a libmp3lame tone.mp3
  render tone.mp3 -o copy.mp4 --audio copy --start 1 --duration 1.5 "${small[@]}"
  check "exit status of a copy" "$?" 0
  check "copied codec" "$(probe copy.mp4 a codec_name)" mp3
  near "copied length, within a packet" "$(audio_seconds copy.mp4)" 1.5 0.03
  render six.flac -o copy.mkv --audio copy --duration 1 "${small[@]}"
  check "copied FLAC" "$(probe copy.mkv a codec_name),$(probe copy.mkv a channels)" "flac,6"
  ;;

png)
  mkdir frames
  render --demo -o 'frames/%05d.png' --duration 1.5 "${small[@]}"
  check "exit status" "$?" 0
  check "PNG count" "$(ls frames | grep -c '^[0-9]\{5\}\.png$')" 45
  check "nothing else in the directory" "$(ls -A frames | grep -vc '^[0-9]\{5\}\.png$')" 0
  check "first file" "$(ls frames | head -n 1)" 00001.png
  check "PNG codec" "$(probe frames/00045.png v codec_name)" png
  check "PNG size" "$(probe frames/00045.png v width)x$(probe frames/00045.png v height)" 160x90
  check "PNG pixel format" "$(probe frames/00045.png v pix_fmt)" rgb24
  # -y over that longer sequence: the old frames past the new end go,
  # other files stay.
  touch frames/notes.txt frames/other-00001.png frames/123.png
  render --demo -o 'frames/%05d.png' --duration 0.5 -y "${small[@]}"
  check "exit status of -y" "$?" 0
  check "PNG count after -y over a longer sequence" "$(ls frames | grep -c '^[0-9]\{5\}\.png$')" 15
  check "other files stay" "$(ls frames | grep -vc '^[0-9]\{5\}\.png$')" 3
  ;;

y4m)
  frames="$(render --demo -o - --duration 1 "${small[@]}" |
    ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,pix_fmt,nb_read_frames -of csv=p=0 -)"
  check "exit status" "${PIPESTATUS[0]}" 0
  check "Y4M stream through a pipe" "$frames" "rawvideo,160,90,yuv420p,30"
  # A .y4m name: the same stream into a file.
  render --demo -o - --duration 1 "${small[@]}" >stream.y4m
  render --demo -o clip.y4m --duration 1 "${small[@]}"
  check "exit status of a .y4m file" "$?" 0
  if cmp -s stream.y4m clip.y4m; then pass; else fail "the .y4m file is not the stream"; fi
  check "nothing else left" "$(ls -A | tr '\n' ' ')" "clip.y4m stream.y4m "
  ;;

folders)
  # A single output's folders are made, and go again when the render
  # fails or is interrupted.
  ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3" -c:a pcm_s16le tone.wav
  render --demo -o 'frames/%05d.png' --duration 0.5 "${small[@]}"
  check "PNGs into a new folder" "$? $(ls frames | grep -c '^[0-9]\{5\}\.png$')" "0 15"
  render --demo -o new/deeper/x.mp4 --duration 0.5 "${small[@]}"
  check "a video into new folders" "$? $(count_frames new/deeper/x.mp4)" "0 15"
  render tone.wav -o gone/deeper/x.mp4 --start 5 "${small[@]}" 2>/dev/null
  check "a failed render: exit status" "$?" 1
  check "a failed render leaves no folder" "$(ls -A | grep -c gone)" 0
  "$glimmerdot" render --demo -o stop/deeper/x.mp4 --size 320x180 --quiet 2>/dev/null &
  pid=$!
  wait_under_way stop/deeper
  kill -INT "$pid"
  wait "$pid"
  check "an interrupted render: exit status" "$?" 130
  check "an interrupted render leaves no folder" "$(ls -A | grep -c stop)" 0
  ;;

channels)
  # More channels than the container's codec takes are mixed down, with
  # a warning; 7 channels, which FFmpeg's AAC encoder refuses, to 5.1.
  ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=1" -filter_complex \
    "[0]asplit=9[a][b][c][d][e][f][g][h][i];[a][b][c][d][e][f][g][h][i]amerge=inputs=9" -c:a pcm_s16le nine.wav
  ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=1" -filter_complex \
    "[0]asplit=7[a][b][c][d][e][f][g];[a][b][c][d][e][f][g]amerge=inputs=7" -c:a pcm_s16le seven.wav
  # input | output | channels of the output | the warning's end ("" for none)
  cases=(
    "nine.wav|nine.mkv|8|9 channels: MKV's FLAC takes at most 8; the sound is mixed down to 7.1"
    "nine.wav|nine.mp4|8|9 channels: MP4's AAC takes at most 8; the sound is mixed down to 7.1"
    "nine.wav|nine.webm|8|9 channels: WebM's Opus takes at most 8; the sound is mixed down to 7.1"
    "seven.wav|seven.mp4|6|7 channels: MP4's AAC cannot take 7; the sound is mixed down to 5.1"
    "seven.wav|seven.mkv|7|"
  )
  for row in "${cases[@]}"; do
    IFS='|' read -r input output count says <<<"$row"
    render "$input" -o "$output" "${small[@]}" 2>message.txt
    check "exit status for $output" "$?" 0
    check "channels of $output" "$(probe "$output" a channels)" "$count"
    want=""
    [[ -n "$says" ]] && want="glimmerdot: warning: $input: $says"
    check "warning for $output" "$(cat message.txt)" "$want"
    check_audio "$output" "$(probe "$output" a codec_name)" 1.0
  done
  ;;

exfat)
  # exFAT through FUSE can neither rename without replacing nor make hard
  # links: a render to a new name goes into place all the same, and the
  # temporaries that earlier failed renders of the same output kept go.
  command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse >/dev/null || skip_case "no exfat-fuse"
  private=(unshare --mount)
  "${private[@]}" true 2>/dev/null || private=(unshare --mount --map-root-user)
  "${private[@]}" true 2>/dev/null || skip_case "no private mount namespace"
  truncate -s 64M disk.img
  mkfs.exfat disk.img >/dev/null || skip_case "mkfs.exfat fails here"
  mkdir mnt
  # shellcheck disable=SC2016 # expanded by the inner shell
  # exfat-fuse mounts a block device: a loop device on the image, given
  # back at the end.
  "${private[@]}" sh -c 'loop="$(losetup -f --show disk.img 2>/dev/null)" || exit 77
    mount.exfat-fuse "$loop" mnt >/dev/null 2>&1 || { losetup -d "$loop"; exit 77; }
    trap "umount mnt; losetup -d $loop" EXIT
    echo old >mnt/.v.mp4.AbC123
    echo other >mnt/.w.mp4.XyZ789
    touch -d "-1 hour" mnt/.v.mp4.AbC123 mnt/.w.mp4.XyZ789
    "$0" render --demo -o mnt/v.mp4 --duration 1 --size 160x90 --quiet 2>message.txt
    echo $? >status.txt
    "$0" render --demo -o mnt/v.mp4 --duration 1 --size 160x90 --quiet 2>again.txt
    echo $? >status-again.txt
    ls -A mnt >listing.txt
    cp mnt/v.mp4 copy.mp4' "$glimmerdot"
  [[ $? == 77 ]] && skip_case "exfat-fuse cannot mount here"
  check "exit status onto exFAT" "$(cat status.txt)" 0
  check "messages" "$(cat message.txt)" ""
  check_video copy.mp4 h264 160 90 yuv420p 30
  check "the same name again without -y: exit status" "$(cat status-again.txt)" 1
  if grep -q "already exists" again.txt; then pass; else fail "again: '$(cat again.txt)'"; fi
  check "the kept temporary of v.mp4 removed, that of w.mp4 kept" "$(tr '\n' ' ' <listing.txt)" ".w.mp4.XyZ789 v.mp4 "
  ;;

default-size)
  # One run at the default size: 1280x720, 30 fps, MP4 with AAC.
  render --demo -o default.mp4 --duration 2 --quiet
  check "exit status" "$?" 0
  check_video default.mp4 h264 1280 720 yuv420p 60
  check_audio default.mp4 aac 2.0
  peak="$(peak_luma default.mp4 59)"
  if ((peak > 40)); then pass; else fail "the last frame is black (peak luma $peak)"; fi
  ;;

fps)
  for fps in 24 25 60; do
    render --demo -o "fps$fps.mkv" --duration 1.5 --fps "$fps" "${small[@]}"
    check "exit status at $fps fps" "$?" 0
    expected="$(python3 -c "print(round(1.5 * $fps + 1e-9))")"
    check "frames at $fps fps" "$(count_frames "fps$fps.mkv")" "$expected"
    check "rate at $fps fps" "$(probe "fps$fps.mkv" v avg_frame_rate)" "$fps/1"
    check_audio "fps$fps.mkv" flac "$(python3 -c "print($expected / $fps)")"
  done
  ;;

range)
  render --demo -o range.mp4 --start 10 --duration 1.5 "${small[@]}"
  check "exit status" "$?" 0
  check_video range.mp4 h264 160 90 yuv420p 45
  check_audio range.mp4 aac 1.5
  # Past the end of the 30 s song the range is what is left of it.
  render --demo -o tail.mp4 --start 28.5 --duration 5 "${small[@]}"
  check "exit status at the end" "$?" 0
  check "frames at the end" "$(count_frames tail.mp4)" 45
  check_audio tail.mp4 aac 1.5
  # The audio is the song's: the section at 10 s, encoded again here.
  ;;

inputs)
  # Every format the FFmpeg libraries read, mono and 48 kHz among them,
  # and the sound of a video file; each 1.5 s long.
  source=(-f lavfi -i "sine=frequency=220:sample_rate=48000:duration=1.5" -f lavfi
    -i "sine=frequency=330:sample_rate=48000:duration=1.5" -filter_complex "[0][1]amerge=inputs=2")
  ffmpeg -v error "${source[@]}" -c:a libmp3lame -metadata artist=Tester -metadata title=Tone in.mp3
  ffmpeg -v error "${source[@]}" -c:a flac in.flac
  ffmpeg -v error "${source[@]}" -c:a libvorbis in.ogg 2>/dev/null || ffmpeg -v error "${source[@]}" -c:a vorbis -strict -2 in.ogg
  ffmpeg -v error "${source[@]}" -c:a libopus in.opus
  ffmpeg -v error "${source[@]}" -c:a aac in.m4a
  ffmpeg -v error "${source[@]}" -c:a pcm_s16le in.wav
  ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=1.5" -c:a pcm_s16le mono.wav
  ffmpeg -v error -f lavfi -i "testsrc=size=64x48:rate=25:duration=1.5" -i in.wav -c:v libx264 -c:a aac \
    -shortest video.mp4
  for input in in.mp3 in.flac in.ogg in.opus in.m4a in.wav mono.wav video.mp4; do
    render "$input" -o "$input.mkv" "${small[@]}"
    check "exit status for $input" "$?" 0
    # Lossy codecs may pad a few milliseconds: 45 frames, give or take one.
    frames="$(count_frames "$input.mkv")"
    near "frames for $input" "$frames" 45 1
    check_audio "$input.mkv" flac "$(python3 -c "print($frames / 30)")"
    # The output keeps the source's rate and channels.
    rate=48000 layout=2
    if [[ $input == mono.wav ]]; then rate=22050 layout=1; fi
    check "sample rate for $input" "$(probe "$input.mkv" a sample_rate)" "$rate"
    check "channels for $input" "$(probe "$input.mkv" a channels)" "$layout"
  done
  ;;

deterministic)
  render --demo -o - --duration 1 "${small[@]}" >first.y4m
  check "exit status" "$?" 0
  render --demo -o - --duration 1 "${small[@]}" >second.y4m
  check "exit status" "$?" 0
  check "frames" "$(count_frames first.y4m)" 30
  if cmp -s first.y4m second.y4m; then pass; else fail "two renders of the same music differ"; fi
  # The plug-in's thread count changes no byte of any picture.
  for threads in 1 3; do
    render --demo -o - --duration 1 "${small[@]}" --picture-threads "$threads" >threads.y4m
    check "exit status with --picture-threads $threads" "$?" 0
    if cmp -s first.y4m threads.y4m; then pass; else fail "--picture-threads $threads changes the pictures"; fi
  done
  ;;

errors)
  # Each: exit status 1, one line naming the file and the reason, and no
  # file at the output path.
  head -c 20000 /dev/urandom >random.mp3
  : >empty.wav
  mkdir adir
  ffmpeg -v error -f lavfi -i "testsrc=size=64x48:rate=10:duration=1" -c:v libx264 silent-video.mp4
  ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3" -c:a flac tone.flac
  ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3" -c:a pcm_s16le tone.wav
  head -c 100000 tone.wav >cut.wav
  head -c "$(($(stat -c %s tone.flac) / 2))" tone.flac >cut.flac
  mkdir locked
  chmod 555 locked
  touch existing.mp4
  expect_error() { # expect_error MESSAGE-PART OUTPUT ARGS...
    local part="$1" output="$2"
    shift 2
    local message status
    message="$(render "$@" --quiet 2>&1 >/dev/null)"
    status=$?
    check "exit status of [$*]" "$status" 1
    check "one line for [$*]" "$(printf '%s\n' "$message" | wc -l)" 1
    if [[ "$message" == glimmerdot:*"$part"* ]]; then pass; else fail "message of [$*]: '$message'"; fi
    if [[ "$output" != existing.mp4 && -e "$output" ]]; then fail "[$*] left $output"; else pass; fi
  }
  expect_error "missing.mp3: no such file" out.mp4 missing.mp3 -o out.mp4
  expect_error "random.mp3: not a media file" out.mp4 random.mp3 -o out.mp4
  expect_error "empty.wav: is empty" out.mp4 empty.wav -o out.mp4
  expect_error "adir: is a directory" out.mp4 adir -o out.mp4
  expect_error "silent-video.mp4: has no audio stream" out.mp4 silent-video.mp4 -o out.mp4
  expect_error "cut.wav: truncated" out.mp4 cut.wav -o out.mp4 --strict
  expect_error "cut.flac: damaged" out.mp4 cut.flac -o out.mp4 --strict
  expect_error "out.avi: unknown output type" out.avi tone.wav -o out.avi
  expect_error "out.png: a PNG sequence needs" out.png tone.wav -o out.png
  expect_error "tone.wav: the start, 5.00 s, lies after the end" nowhere/out.mp4 tone.wav -o nowhere/out.mp4 --start 5
  check "no folder left of a failed render" "$(ls -A | grep -c nowhere)" 0
  if [[ $(id -u) -ne 0 ]]; then
    expect_error "locked/out.mp4: cannot write" locked/out.mp4 tone.wav -o locked/out.mp4
  fi
  expect_error "existing.mp4: already exists" existing.mp4 tone.wav -o existing.mp4
  check "existing output untouched" "$(stat -c %s existing.mp4)" 0
  expect_error "--size 161x90: width and height must be even for H.264 in MP4" out.mp4 tone.wav -o out.mp4 --size 161x90
  expect_error "--size 161x90: width and height must be even for HEVC in MKV (yuv420p)" out.mkv tone.wav -o out.mkv \
    --size 161x90 --codec hevc
  expect_error "--size big: must be WIDTHxHEIGHT" out.mp4 tone.wav -o out.mp4 --size big
  expect_error "--fps 0: must lie between" out.mp4 tone.wav -o out.mp4 --fps 0
  expect_error "--zoom-speed" out.mp4 tone.wav -o out.mp4 --zoom-speed 1.5
  expect_error "--language" out.mp4 tone.wav -o out.mp4 --language klingon
  expect_error "--picture-threads: must be a whole number between 0 and 64" out.mp4 tone.wav -o out.mp4 \
    --picture-threads 65
  expect_error "--crf 70: must lie between 0 and 51" out.mp4 tone.wav -o out.mp4 --crf 70
  expect_error "--preset warp: must be one of" out.mp4 tone.wav -o out.mp4 --preset warp
  expect_error "tone.wav: the start, 5.00 s, lies after the end" out.mp4 tone.wav -o out.mp4 --start 5
  expect_error "give an INPUT file or --demo" out.mp4 -o out.mp4
  expect_error "%5d.png: '%5d' is no frame number a PNG pattern takes: use %d, or %0Nd" '%5d.png' \
    tone.wav -o '%5d.png'
  expect_error "--codec hevc: WebM cannot hold HEVC video; --codec vp9 or av1 works" out.webm tone.wav -o out.webm --codec hevc
  expect_error "--codec vp9: MP4 cannot hold VP9 video; --codec h264, hevc or av1 works" out.mp4 tone.wav -o out.mp4 --codec vp9
  expect_error "--codec mpeg2: must be one of h264, hevc, vp9, av1" out.mkv tone.wav -o out.mkv --codec mpeg2
  expect_error "--codec av1: PNG sequence output takes no --codec" 'f%03d.png' tone.wav -o 'f%03d.png' --codec av1
  expect_error "--size 8192x8192: too large for H.264" out.mp4 tone.wav -o out.mp4 --size 8192x8192
  expect_error "the largest of this shape is 5970x5970" out.mkv tone.wav -o out.mkv --codec hevc --size 8192x8192
  expect_error "--crf 60: must lie between 0 and 51 for HEVC" out.mp4 tone.wav -o out.mp4 --codec hevc --crf 60
  expect_error "--audio copy: MP4 cannot hold the flac audio of tone.flac; MKV output can" out.mp4 tone.flac -o out.mp4 --audio copy
  expect_error "--audio copy: the demo song has no stream to copy" out.mp4 --demo -o out.mp4 --audio copy
  expect_error "--audio loud: must be encode or copy" out.mp4 tone.wav -o out.mp4 --audio loud
  ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3" -c:a libvorbis tone.ogg
  expect_error "--audio copy: MP4 cannot hold the vorbis audio of tone.ogg; MOV, MKV, WebM output can" out.mp4 \
    tone.ogg -o out.mp4 --audio copy
  expect_error "--size 32x32: too small for AV1 (its encoder, libsvtav1, takes at least 64x64)" out.mkv \
    tone.wav -o out.mkv --codec av1 --size 32x32
  expect_error "--size 64x62: too small for AV1" out.webm tone.wav -o out.webm --codec av1 --size 64x62
  expect_error "--fps 29.97: must be a whole number of frames a second, from 1 to 240" out.mp4 tone.wav -o out.mp4 \
    --fps 29.97
  expect_error "tone.wav: the start, 3.00 s, is the end of the track; nothing is left to render" out.mp4 \
    tone.wav -o out.mp4 --start 3
  # (long enough that the demuxer cannot find the index in what it buffers)
  ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=60" -c:a aac end.m4a
  expect_error "standard input: cannot be read from a pipe: its index is at the end of the file" out.mp4 \
    - -o out.mp4 <end.m4a
  long="$(printf 'n%.0s' $(seq 300))"
  expect_error "$long.mp4: the file name 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...' is 304 bytes long; names in . take at most 255" \
    "$long.mp4" tone.wav -o "$long.mp4"
  expect_error "the folder name 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...' is 300 bytes long" "$long/x.mp4" \
    tone.wav -o "$long/x.mp4"
  expect_error "the file name 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...' is 307 bytes long" "frames/$long%03d.png" \
    tone.wav -o "frames/$long%03d.png"
  chmod 755 locked
  # Output names up to the 255-byte limit: the temporary name beside them
  # is shortened to fit.
  for length in 250 254 255; do
    name="$(printf 'n%.0s' $(seq $((length - 4)))).mkv"
    render tone.wav -o "$name" --duration 0.2 "${small[@]}"
    check "a $length-byte output name" "$? $(ls -A | grep -c "^n*\.mkv\$")" "0 1"
    rm -f "$name"
  done
  # An odd size is fine for PNG pictures.
  mkdir frames
  render tone.wav -o 'frames/%03d.png' --size 161x91 --duration 0.1 --quiet
  check "odd size for PNG" "$? $(ls frames | wc -l)" "0 3"
  # -y replaces.
  render tone.wav -o existing.mp4 -y --duration 0.5 "${small[@]}"
  check "-y replaces" "$? $(count_frames existing.mp4)" "0 15"
  ;;

interrupt)
  declare -A expected=([INT]=130 [TERM]=143 [HUP]=129)
  for signal in INT TERM HUP; do
    rm -rf out.mp4 frames
    "$glimmerdot" render --demo -o out.mp4 --size 320x180 --quiet 2>message.txt &
    pid=$!
    wait_under_way .
    sleep 0.3
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
    check "exit status after SIG$signal" "$status" "${expected[$signal]}"
    check "nothing left after SIG$signal" "$(ls -A | grep -v message.txt | wc -l)" 0
    check "one line after SIG$signal" "$(wc -l <message.txt)" 1
  done
  for signal in INT HUP; do
    rm -rf frames
    mkdir frames
    "$glimmerdot" render --demo -o 'frames/%04d.png' --size 640x360 --quiet 2>/dev/null &
    pid=$!
    wait_under_way frames
    kill -"$signal" "$pid"
    wait "$pid"
    check "exit status of a PNG sequence after SIG$signal" "$?" "${expected[$signal]}"
    check "no PNG left after SIG$signal" "$(ls -A frames | wc -l)" 0
  done
  # Under nohup (SIGHUP ignored) a render carries on when the terminal goes.
  (
    trap '' HUP
    exec "$glimmerdot" render --demo -o nohup.mp4 --duration 4 --size 160x90 --quiet
  ) &
  pid=$!
  wait_under_way .
  kill -HUP "$pid"
  wait "$pid"
  check "exit status after an ignored SIGHUP" "$?" 0
  check "frames after an ignored SIGHUP" "$(count_frames nohup.mp4)" 120
  rm -f nohup.mp4
  # A Y4M stream into a pipe that nobody reads: the writer blocks, and
  # SIGINT must still end the render (fd 3 holds the reading end open).
  mkfifo stalled
  exec 3<>stalled
  "$glimmerdot" render --demo -o - --size 160x90 --quiet 2>message.txt >stalled &
  pid=$!
  # Stalled once the pipe is nearly full (FIONREAD: what waits in it).
  for _ in $(seq 100); do
    python3 -c 'import array, fcntl, sys, termios
n = array.array("i", [0])
fcntl.ioctl(3, termios.FIONREAD, n)
sys.exit(0 if n[0] > 40000 else 1)' && break
    sleep 0.1
  done
  sleep 0.2
  kill -INT "$pid"
  # Generous for a busy machine: without the fix it would block for good.
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "a render blocked on a stalled pipe runs on 30 s after SIGINT"
    kill -INT "$pid"  # the second one ends it at once
    sleep 1
    kill -0 "$pid" 2>/dev/null && fail "a second SIGINT does not end it either" && kill -KILL "$pid"
  fi
  wait "$pid"
  check "exit status on a stalled pipe after SIGINT" "$?" 130
  timeout 0.5 cat <&3 >stream.y4m
  exec 3<&-
  # "N whole frames" of 160x90: each "FRAME\n" and 21600 bytes of planes.
  message="$(cat message.txt)"
  sent="$(stat -c %s stream.y4m)"
  if python3 - "$message" "$sent" <<'CHECK'; then pass; else fail "'$message' for $sent bytes of stream"; fi
import re, sys
found = re.fullmatch(r"glimmerdot: standard output: interrupted after (\d+) whole frames \(([\d.]+) s\) "
                     r"of the Y4M stream; it may end with part of the next", sys.argv[1])
header = len(open("stream.y4m", "rb").readline())
frames = (int(sys.argv[2]) - header) // 21606
sys.exit(0 if found and int(found.group(1)) == frames and frames > 0 else 1)
CHECK
  ;;

placement)
  # A FUSE bind mount refuses renameat2's RENAME_NOREPLACE with EINVAL, as
  # NFS, 9p and VirtualBox shared folders do: the render goes into place
  # all the same (through link and unlink), a PNG sequence too.
  command -v bindfs >/dev/null || skip_case "no bindfs"
  private=(unshare --mount)
  "${private[@]}" true 2>/dev/null || private=(unshare --mount --map-root-user)
  "${private[@]}" true 2>/dev/null || skip_case "no private mount namespace"
  mkdir real mnt real/frames
  # shellcheck disable=SC2016 # expanded by the inner shell
  "${private[@]}" sh -c 'bindfs --no-allow-other real mnt || exit 77
    trap "umount mnt" EXIT
    "$0" render --demo -o mnt/out.mp4 --duration 1 --size 160x90 --quiet 2>message.txt
    echo $? >status-file.txt
    "$0" render --demo -o "mnt/frames/%03d.png" --duration 0.5 --size 160x90 --quiet 2>>message.txt
    echo $? >status-png.txt' "$glimmerdot"
  [[ $? == 77 ]] && skip_case "bindfs cannot mount here"
  check "exit status into the FUSE mount" "$(cat status-file.txt)" 0
  check "messages" "$(cat message.txt)" ""
  check_video real/out.mp4 h264 160 90 yuv420p 30
  check "exit status of PNGs into the FUSE mount" "$(cat status-png.txt)" 0
  check "PNGs in place" "$(ls -A real/frames | tr '\n' ' ')" "001.png 002.png 003.png 004.png 005.png 006.png 007.png \
008.png 009.png 010.png 011.png 012.png 013.png 014.png 015.png "
  check "nothing else left" "$(ls -A real | tr '\n' ' ')" "frames out.mp4 "
  ;;

terminal)
  # On a terminal the progress bar's line ends before any message. Here
  # the output's name appears during the render: the error stands on a
  # line of its own, and the finished video is kept and named.
  command -v script >/dev/null || skip_case "no script(1) for a terminal"
  script -qfec "'$glimmerdot' render --demo -o late.mp4 --size 640x360 --duration 20" typescript.txt </dev/null >/dev/null &
  pid=$!
  wait_under_way .
  sleep 0.3
  printf 'someone else\n' >late.mp4
  wait "$pid"
  check "exit status" "$?" 1
  text="$(tr -d '\r' <typescript.txt)"
  if [[ "$text" == *" left"* ]]; then pass; else fail "no progress bar was drawn: '$text'"; fi
  # Each redraw clears the rest of the line, so that a shorter bar leaves
  # nothing of a longer one.
  if grep -q $' left\e\\[K' typescript.txt; then pass; else fail "the bar does not clear the end of its line"; fi
  line="$(grep '^glimmerdot: ' <<<"$text")"
  kept="$(ls -A | grep '^\.late\.mp4\.')"
  check "the message on a line of its own" "$line" \
    "glimmerdot: late.mp4: appeared during the render; not replaced (use -y); the finished render is kept as ./$kept"
  check "the other file untouched" "$(cat late.mp4)" "someone else"
  check "the kept render is whole" "$(count_frames "$kept")" 600
  ;;

damaged)
  # A damaged or cut-off input renders as far as it decodes, with one
  # warning that says where the damage lies (not how much was decoded);
  # the video keeps what decodes.
  tone() { ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$1" "${@:2}"; }
  tone 3 -c:a pcm_s16le tone.wav
  tone 3 -c:a flac tone.flac
  tone 3 -c:a libmp3lame tone.mp3
  tone 20 -c:a libmp3lame -b:a 128k long.mp3
  head -c 100000 tone.wav >cut.wav
  head -c "$(($(stat -c %s tone.flac) / 2))" tone.flac >cut.flac
  head -c "$(($(stat -c %s tone.mp3) / 3))" tone.mp3 >cut.mp3
  # 3 KB of noise at 40 % of a 20 s MP3: the damage lies at 8 s, and the
  # audio goes on to the end.
  python3 -c "
import random, sys
data = bytearray(open('long.mp3', 'rb').read())
at = len(data) * 4 // 10
random.seed(7)
data[at:at + 3000] = bytes(random.randrange(256) for _ in range(3000))
open('middle.mp3', 'wb').write(data)"
  # name | damage at (s) | decoded audio (s) | what the warning says
  cases=(
    "cut.wav|1.1|1.13|truncated: the file ends at 1.1 s, its WAV header says 3.0 s"
    "cut.flac|1.1|1.15|damaged audio at 1.1 s: 1 packet could not be decoded and was skipped; damaged or truncated: the audio stops at"
    "cut.mp3|1.0|1.0|damaged or truncated: the audio stops at"
    "middle.mp3|8.0|19.8|damaged audio at"
  )
  for row in "${cases[@]}"; do
    IFS='|' read -r input at seconds says <<<"$row"
    render "$input" -o "$input.mkv" "${small[@]}" 2>message.txt
    check "exit status for $input" "$?" 0
    check "one line for $input" "$(wc -l <message.txt)" 1
    message="$(cat message.txt)"
    if [[ "$message" == "glimmerdot: warning: $input: $says"*"; the video has what decodes" ]]; then pass; else
      fail "warning for $input: '$message'"
    fi
    # The first number in the warning is where the damage lies.
    near "where $input is damaged" "$(grep -oE '[0-9]+\.[0-9]+ s' message.txt | head -n 1 | tr -d ' s')" "$at" 0.3
    near "audio of $input" "$(audio_seconds "$input.mkv")" "$seconds" 0.25
  done
  ;;

names)
  # Names that look like FFmpeg protocol addresses are local files; pipes,
  # FIFOs and standard input are read, their length unknown.
  ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1.5" -c:a flac tone.flac
  ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=0.5" -c:a flac short.flac
  for name in "2023-05-01T12:30:00.flac" "AC-DC:Live.flac" "pipe:x.flac" "file:odd.flac"; do
    cp tone.flac "$name"
    # Standard input holds other music: it must not be read.
    render "./$name" -o "$name.mkv" "${small[@]}" <short.flac
    check "exit status for $name" "$?" 0
    check "frames of $name" "$(count_frames "./$name.mkv")" 45
    render "$name" -o "bare-$name.mkv" "${small[@]}" <short.flac
    check "frames of $name without ./" "$(count_frames "./bare-$name.mkv")" 45
  done
  mkfifo fifo
  cat tone.flac >fifo &
  render fifo -o fifo.mkv "${small[@]}"
  check "FIFO: exit status" "$?" 0
  check "FIFO: frames" "$(count_frames fifo.mkv)" 45
  render <(cat tone.flac) -o process.mkv "${small[@]}"
  check "<(...): exit status" "$?" 0
  check "<(...): frames" "$(count_frames process.mkv)" 45
  cat tone.flac | render /dev/stdin -o devstdin.mkv "${small[@]}"
  check "/dev/stdin: exit status" "$?" 0
  check "/dev/stdin: frames" "$(count_frames devstdin.mkv)" 45
  # "-" is standard input; a raw stream in a pipe has no length, so the
  # progress counts frames without a percentage.
  ffmpeg -v error -i tone.flac -f s16le - | ffmpeg -v error -f s16le -ar 44100 -ac 1 -i - -c:a mp3 -f mp3 - >stream.mp3
  render - -o stdin.mkv --size 160x90 <stream.mp3 2>progress.txt
  check "-: exit status" "$?" 0
  # (the MP3 encoder's padding, which a pipe cannot trim, adds a frame or two)
  near "-: frames" "$(count_frames stdin.mkv)" 46 2
  check "-: summary" "$(grep -c '^glimmerdot: wrote stdin.mkv: ' progress.txt)" 1
  check "-: no percentage" "$(grep -c '%' progress.txt)" 0
  render - -o empty.mkv "${small[@]}" </dev/null 2>message.txt
  check "empty standard input: exit status" "$?" 1
  check "empty standard input: message" "$(cat message.txt)" "glimmerdot: standard input: is empty"
  ;;

start)
  # --start seeks where the format can and lands on the exact sample: the
  # sound from 13.37 s on is, sample for sample, what a render from the
  # start has there (MKV's audio is FLAC, lossless, at the input's own
  # rate: the source's samples themselves).
  src=(-f lavfi -i "sine=frequency=330:sample_rate=48000:duration=16" -f lavfi
    -i "anoisesrc=d=16:a=0.2:c=pink:r=48000" -filter_complex "[0][1]amerge=inputs=2")
  ffmpeg -v error "${src[@]}" -c:a pcm_s16le s.wav
  ffmpeg -v error "${src[@]}" -c:a flac s.flac
  ffmpeg -v error "${src[@]}" -c:a flac s.mka
  ffmpeg -v error "${src[@]}" -c:a libvorbis s.ogg
  ffmpeg -v error "${src[@]}" -c:a libopus s.opus
  ffmpeg -v error "${src[@]}" -c:a aac -aac_pns 0 s.m4a
  ffmpeg -v error "${src[@]}" -ar 44100 -c:a libmp3lame s.mp3
  for input in s.wav s.flac s.mka s.ogg s.opus s.m4a s.mp3; do
    render "$input" -o "$input.full.mkv" "${small[@]}"
    render "$input" -o "$input.part.mkv" --start 13.37 --duration 1 "${small[@]}"
    check "exit status for $input" "$?" 0
    ffmpeg -v error -i "$input.full.mkv" -f s16le "$input.full.raw"
    ffmpeg -v error -i "$input.part.mkv" -f s16le "$input.part.raw"
    # The output keeps the input's rate: 13.37 s is sample 641760 at
    # 48 kHz, 589617 at 44.1 kHz; 4 bytes a sample.
    rate="$(probe "$input.part.mkv" a sample_rate)"
    at=$((1337 * rate / 100))
    if cmp -s <(tail -c +$((at * 4 + 1)) "$input.full.raw" | head -c $((rate * 4))) "$input.part.raw"; then pass; else
      fail "$input: the sound from --start 13.37 is not the track's from 13.37 s"
    fi
  done
  # A VBR MP3 without a VBR header: its header's length (about 5 s, from
  # the first frame's bit rate) is a guess, and a start after it works.
  ffmpeg -v error -f lavfi -i "anoisesrc=d=1:a=0.5" -f lavfi -i "sine=frequency=440:duration=14" \
    -filter_complex "[0][1]concat=n=2:v=0:a=1" -ar 44100 -c:a libmp3lame -q:a 2 -write_xing 0 vbr.mp3
  stated="$(ffprobe -v error -show_entries format=duration -of csv=p=0 vbr.mp3)"
  if python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 10 else 1)" "$stated"; then pass; else
    fail "vbr.mp3 states $stated s; the test needs a header shorter than the audio"
  fi
  render vbr.mp3 -o vbr.mkv "${small[@]}"
  whole="$(count_frames vbr.mkv)"
  render vbr.mp3 -o vbr-end.mkv --start 12 "${small[@]}"
  check "start after the header's length: exit status" "$?" 0
  near "start after the header's length: frames" "$(count_frames vbr-end.mkv)" $((whole - 360)) 1
  message="$(render vbr.mp3 -o late.mkv --start 20 "${small[@]}" 2>&1)"
  check "start after the real end: exit status" "$?" 1
  if [[ "$message" == "glimmerdot: vbr.mp3: the start, 20.00 s, lies after the end of the track (15.0"* ]]; then pass; else
    fail "start after the real end: '$message'"
  fi
  # The interrupt is heard during the skip: a FIFO fed at 20 times real
  # time takes 7 s to reach 150 s; SIGINT at 1 s ends it at once.
  ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=200" -c:a pcm_s16le long.wav
  mkfifo slow
  python3 -c "
import sys, time
data = open('long.wav', 'rb').read()
with open('slow', 'wb') as out:
    for at in range(0, len(data), 8820):
        out.write(data[at:at + 8820])
        time.sleep(0.01)" 2>/dev/null &
  feeder=$!
  "$glimmerdot" render slow -o skip.mkv --start 150 "${small[@]}" 2>message.txt &
  pid=$!
  sleep 1
  kill -INT "$pid"
  # The skip takes 7 s or more (the feeder cannot run faster): an end
  # within 5 s is the interrupt heard during it.
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then fail "SIGINT during the skip: still running 5 s later"; kill -KILL "$pid"; else pass; fi
  wait "$pid"
  check "SIGINT during the skip: exit status" "$?" 130
  check "SIGINT during the skip: nothing left" "$(ls -A | grep -c 'skip\.mkv')" 0
  kill "$feeder" 2>/dev/null
  wait "$feeder" 2>/dev/null
  ;;

last-frame)
  # The video's sound is the whole range: 8.49 s at 1 frame a second is 9
  # frames with 8.49 s of sound, the last frame lasting to its end, so that
  # the video, its sound and the file are equally long within a tick of
  # the container (MP4: 1/44100 s; Matroska and WebM: 1 ms).
  ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=8.49" -c:a pcm_s16le tone.wav
  declare -A tick=([mp4]=0.0001 [mkv]=0.0011 [webm]=0.0011)
  for output in out.mkv out.mp4 out.webm; do
    render tone.wav -o "$output" --fps 1 "${small[@]}"
    check "exit status for $output" "$?" 0
    check "frames of $output" "$(count_frames "$output")" 9
    sound="$(audio_seconds "$output")"
    near "sound of $output" "$sound" 8.49 0.03
    near "video of $output against its sound" "$(video_seconds "$output")" "$sound" "${tick[${output#out.}]}"
    near "file $output against its sound" "$(format_seconds "$output")" "$sound" "${tick[${output#out.}]}"
  done
  # A --duration that ends inside a frame: the same.
  render --demo -o part.mkv --duration 2.25 --fps 2 "${small[@]}"
  check "frames of --duration 2.25 at 2 fps" "$(count_frames part.mkv)" 5
  near "sound of --duration 2.25" "$(audio_seconds part.mkv)" 2.25 0.021
  near "video of --duration 2.25" "$(video_seconds part.mkv)" 2.25 0.0011
  ;;

shared-info)
  # In a mount namespace of its own with an empty /dev/shm where one can be
  # had, so that no other program's block gets in the way of the check.
  private=(unshare --mount --map-root-user sh -c 'mount -t tmpfs none /dev/shm && exec "$@"' sh)
  if ! "${private[@]}" true 2>/dev/null; then
    private=()
  fi
  listing="$("${private[@]}" sh -c '"$0" render --demo -o shared.mp4 --duration 1 --info shared --size 160x90 --quiet &&
    ls -A /dev/shm' "$glimmerdot")"
  check "exit status" "$?" 0
  check_video shared.mp4 h264 160 90 yuv420p 30
  if ((${#private[@]})); then
    check "the shared block and its event are removed at exit" "$listing" ""
  fi
  ;;

*)
  fail "unknown case"
  ;;
esac

summary
