#!/usr/bin/env bash
# Measures `glimmerdot render` against ffmpeg alone: the 30-second demo at
# 1920x1080, 30 fps, to MP4 with the default preset, as a multiple of real
# time; then ffmpeg encoding the very same frames from raw video (the
# render's own Y4M stream, saved first) with the same x264 settings.
# The two alternate, RUNS times each, and the figures are the medians, so
# that a slow moment of a shared machine falls on both alike. CPU time
# (user + system) shows what the render adds to the encoder's work.
# Not a test: run by hand on an otherwise idle machine.
#
#   tests/host/render/measure-render-speed.sh [GLIMMERDOT] [RUNS]
set -euo pipefail
glimmerdot="$(realpath "${1:-build/glimmerdot}")"
runs="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$glimmerdot" render --demo -o - --size 1920x1080 --quiet >frames.y4m
# Wall seconds and CPU seconds of a command, on one line.
timed() { /usr/bin/time -f '%e %U %S' "$@" 2>&1 >/dev/null | tail -n 1; }
for run in $(seq "$runs"); do
  echo "render $(timed "$glimmerdot" render --demo -o render.mp4 --size 1920x1080 -y --quiet)"
  # The render writes its MP4 with the index in front (+faststart); so
  # does the encode here, to write the same kind of file.
  echo "encode $(timed ffmpeg -v error -y -i frames.y4m -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p \
    -movflags +faststart encode.mp4)"
done >times.txt
python3 - times.txt <<'PY'
import statistics, sys
rows = {"render": [], "encode": []}
for line in open(sys.argv[1]):
    kind, wall, user, system = line.split()
    rows[kind].append((float(wall), float(user) + float(system)))
for kind, values in rows.items():
    walls = ", ".join(f"{w:.2f}" for w, _ in values)
    print(f"{kind}: {walls} s")
render = statistics.median(w for w, _ in rows["render"])
encode = statistics.median(w for w, _ in rows["encode"])
render_cpu = statistics.median(c for _, c in rows["render"])
encode_cpu = statistics.median(c for _, c in rows["encode"])
print(f"median render {render:.2f} s = {30 / render:.2f}x real time ({900 / render:.1f} fps), CPU {render_cpu:.1f} s")
print(f"median ffmpeg alone {encode:.2f} s = {30 / encode:.2f}x real time ({900 / encode:.1f} fps), CPU {encode_cpu:.1f} s")
print(f"render/encode throughput {encode / render:.0%}; the render's CPU over the encode's {render_cpu / encode_cpu:.0%}")
PY
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
