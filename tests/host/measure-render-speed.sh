#!/usr/bin/env bash
# Measures `glimmerdot render` against ffmpeg alone: the 30-second demo at
# 1920x1080, 30 fps, to MP4 with the default preset, as a multiple of real
# time; then ffmpeg encoding the very same frames from raw video (the
# render's own Y4M stream, saved first) with the same x264 settings.
# Not a test: run by hand on an otherwise idle machine.
#
#   tests/host/measure-render-speed.sh [GLIMMERDOT] [RUNS]
set -euo pipefail
glimmerdot="$(realpath "${1:-build/glimmerdot}")"
runs="${2:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$glimmerdot" render --demo -o - --size 1920x1080 --quiet >frames.y4m
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1; }
for run in $(seq "$runs"); do
  render="$(seconds "$glimmerdot" render --demo -o render.mp4 --size 1920x1080 -y --quiet)"
  # The render writes its MP4 with the index in front (+faststart); so
  # does the encode here, to write the same kind of file.
  encode="$(seconds ffmpeg -v error -y -i frames.y4m -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p \
    -movflags +faststart encode.mp4)"
  python3 - "$render" "$encode" "$run" <<'PY'
import sys
render, encode, run = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
print(f"run {run}: render {render:.2f} s = {30 / render:.2f}x real time ({900 / render:.1f} fps); "
      f"ffmpeg alone {encode:.2f} s = {30 / encode:.2f}x ({900 / encode:.1f} fps); render/encode throughput {encode / render:.0%}")
PY
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
