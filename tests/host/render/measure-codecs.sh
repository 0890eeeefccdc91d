#!/usr/bin/env bash
# Measures `glimmerdot render` for each video codec at its default preset
# and quality: the 30-second demo at 1280x720 and 1920x1080, 30 fps, as a
# multiple of real time, next to ffmpeg encoding the very same frames
# (the render's own Y4M stream, saved first) with the same encoder
# settings, in the same run; the two alternate RUNS times each and the
# figures are the medians. Beside them the file sizes and the SSIM of the
# render's video against the frames (ffmpeg's ssim filter). The render
# also encodes the sound; ffmpeg here encodes the video alone.
# Not a test: run by hand, on an otherwise idle machine where possible.
#
#   tests/host/render/measure-codecs.sh [GLIMMERDOT] [RUNS] [SIZES] [CODECS]
#   e.g. tests/host/render/measure-codecs.sh build/glimmerdot 3 "1280x720 1920x1080" "h264 hevc vp9 av1"
set -euo pipefail
glimmerdot="$(realpath "${1:-build/glimmerdot}")"
runs="${2:-3}"
sizes="${3:-1280x720 1920x1080}"
codecs="${4:-h264 hevc vp9 av1}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
export SVT_LOG=1
threads="$(nproc)"

# The container of each codec here, and ffmpeg's settings for the same
# encode as render's defaults (host/render/VideoCodec.cpp, VideoEncoder.cpp).
declare -A container=([h264]=mp4 [hevc]=mp4 [vp9]=webm [av1]=webm)
ffmpeg_settings() { # CODEC WIDTH
  local tiles=0
  while ((tiles < 6 && ($2 >> (tiles + 1)) >= 256)); do tiles=$((tiles + 1)); done
  case "$1" in
  h264) echo "-c:v libx264 -preset veryfast -crf 20" ;;
  hevc) echo "-c:v libx265 -preset veryfast -crf 19 -x265-params log-level=error -tag:v hvc1" ;;
  vp9) echo "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -row-mt 1 -tile-columns $tiles -threads $threads -crf 26 -b:v 0" ;;
  av1) echo "-c:v libsvtav1 -preset 10 -crf 24" ;;
  esac
}
timed() { /usr/bin/time -f '%e' "$@" 2>&1 >/dev/null | tail -n 1; }
# Frames are paired by number: Matroska's millisecond times would pair
# some frames with their neighbours.
ssim() {
  ffmpeg -nostdin -v info -i "$1" -i "$2" -lavfi "[0:v]settb=1/30,setpts=N[a];[1:v]settb=1/30,setpts=N[b];[a][b]ssim" -f null - 2>&1 |
    grep -o 'All:[0-9.]*' | cut -d: -f2
}

for size in $sizes; do
  width="${size%x*}"
  "$glimmerdot" render --demo -o - --size "$size" --quiet >frames.y4m
  for codec in $codecs; do
    ext="${container[$codec]}"
    read -ra settings <<<"$(ffmpeg_settings "$codec" "$width")"
    for run in $(seq "$runs"); do
      echo "render $(timed "$glimmerdot" render --demo -o "render.$ext" --codec "$codec" --size "$size" -y --quiet)"
      echo "ffmpeg $(timed ffmpeg -nostdin -v error -y -i frames.y4m "${settings[@]}" -pix_fmt yuv420p "encode.$ext")"
    done >times.txt
    python3 - times.txt "$codec" "$size" "$(stat -c %s "render.$ext")" "$(stat -c %s "encode.$ext")" \
      "$(ssim "render.$ext" frames.y4m)" <<'PY'
import statistics, sys
path, codec, size, render_bytes, encode_bytes, ssim = sys.argv[1:]
rows = {"render": [], "ffmpeg": []}
for line in open(path):
    kind, wall = line.split()
    rows[kind].append(float(wall))
r, f = statistics.median(rows["render"]), statistics.median(rows["ffmpeg"])
print(f"{codec:5} {size:9}  render {30 / r:5.2f}x real time ({r:5.2f} s)  ffmpeg {30 / f:5.2f}x ({f:5.2f} s)"
      f"  render/ffmpeg throughput {f / r:4.0%}  sizes {int(render_bytes) / 1e6:5.1f} MB / {int(encode_bytes) / 1e6:5.1f} MB"
      f"  SSIM {float(ssim):.4f}")
PY
  done
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
