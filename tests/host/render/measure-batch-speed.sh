#!/usr/bin/env bash
# Measures a batch render: six 30-second files at 1920x1080, 30 fps, to
# MP4, rendered one at a time (--jobs 1) and with the default --jobs (or
# those given), alternating RUNS times, as total throughput: seconds of
# video written per second of wall time. Prints the medians and their
# ratio. Not a test: run by hand on an otherwise idle machine.
#
#   tests/host/render/measure-batch-speed.sh [GLIMMERDOT] [RUNS] [JOBS...]
set -euo pipefail
glimmerdot="$(realpath "${1:-build/glimmerdot}")"
runs="${2:-3}"
shift 2 2>/dev/null || shift $#
choices=("$@")
[[ ${#choices[@]} -gt 0 ]] || choices=(default)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

files=()
for i in 1 2 3 4 5 6; do
  ffmpeg -v error -f lavfi -i "sine=frequency=$((200 * i)):sample_rate=44100:duration=30" \
    -f lavfi -i "anoisesrc=d=30:c=pink:a=0.2" -filter_complex amix=inputs=2 -c:a flac "song$i.flac"
  files+=("song$i.flac")
done
video_seconds=$((6 * 30))

# Wall seconds of one batch into a fresh folder.
batch() {
  local jobs=("$@")
  rm -rf out
  local began ended
  began=$(date +%s.%N)
  "$glimmerdot" render "${files[@]}" -o out/ --size 1920x1080 --fps 30 --quiet "${jobs[@]}"
  ended=$(date +%s.%N)
  echo "$ended - $began" | bc
}
for run in $(seq "$runs"); do
  echo "1 $(batch --jobs 1)"
  for choice in "${choices[@]}"; do
    if [[ $choice == default ]]; then
      echo "default $(batch)"
    else
      echo "$choice $(batch --jobs "$choice")"
    fi
  done
done >times.txt
python3 - times.txt "$video_seconds" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    jobs, seconds = line.split()
    times.setdefault(jobs, []).append(float(seconds))
video = float(sys.argv[2])
one = video / statistics.median(times["1"])
for jobs, values in times.items():
    rate = video / statistics.median(values)
    print(f"--jobs {jobs:8} median {statistics.median(values):6.1f} s  {rate:5.2f} video s/s  x{rate / one:.2f} of --jobs 1")
PY
