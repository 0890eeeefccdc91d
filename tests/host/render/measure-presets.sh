#!/usr/bin/env bash
# Shows that --preset reaches each encoder: the same 10 s of the demo at
# 1280x720 rendered with a fast, the default and a slow preset, the runs
# alternating, and each time as a ratio to the default's (and the file
# sizes). Not a test: run by hand.
#
#   tests/host/render/measure-presets.sh [GLIMMERDOT] [RUNS] [CODECS]
set -euo pipefail
glimmerdot="$(realpath "${1:-build/glimmerdot}")"
runs="${2:-3}"
codecs="${3:-h264 hevc vp9 av1}"
presets=(ultrafast veryfast medium)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
declare -A container=([h264]=mp4 [hevc]=mp4 [vp9]=webm [av1]=webm)
for codec in $codecs; do
  for run in $(seq "$runs"); do
    for preset in "${presets[@]}"; do
      out="$preset.${container[$codec]}"
      wall="$(/usr/bin/time -f '%e' "$glimmerdot" render --demo -o "$out" --codec "$codec" --preset "$preset" \
        --duration 10 -y --quiet 2>&1 | tail -n 1)"
      echo "$preset $wall $(stat -c %s "$out")"
    done
  done >times.txt
  python3 - times.txt "$codec" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    preset, wall, size = line.split()
    rows.setdefault(preset, []).append((float(wall), int(size)))
base = statistics.median(w for w, _ in rows["veryfast"])
parts = [f"{p} {statistics.median(w for w, _ in v):.2f} s = {statistics.median(w for w, _ in v) / base:.2f}x"
         f" ({v[-1][1] / 1e6:.1f} MB)" for p, v in rows.items()]
print(f"{sys.argv[2]:5} " + ", ".join(parts))
PY
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
