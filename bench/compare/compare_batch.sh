#!/bin/bash
# Batch conversion from the command line against the command-line peers:
# lensworks-batch on every core and on one, a loop of `vips` CLI calls,
# the same calls as many at once as there are cores (xargs -P), ImageMagick's
# `mogrify` and a Pillow script, on the same photo-like
# 1024 x 768 JPEGs, in one run.  Two jobs:
#   png: JPEG -> PNG with the bundled operation list (examples/samples/
#        brighten.opl: a 25 x 17 lens at the top-left corner brightening by
#        30 %); the peers lift the same corner by 30 % (vips: crop, linear,
#        insert; mogrify: -region with -evaluate; Pillow: crop, point, paste).
#   jpg: JPEG -> JPEG, no operation (vips copy; mogrify -format jpg; Pillow
#        open and save), each at its default quality.
# This compares whole commands as a user runs them: start-up, decoding,
# the work and encoding are all in the time, for every side alike (a loop
# of `vips` calls pays one start-up per file, as a shell loop does).  The
# sides run in interleaved rounds; the figure is the median of the rounds'
# wall times, with the ratios ours / peer (below 1: we are faster), and the
# peak resident set of the largest process of the side (GNU time).
#
# Usage: bench/compare/compare_batch.sh [build] [files] [rounds]
#   build   the build folder holding examples/lensworks-batch (build)
#   files   how many images (200)
#   rounds  interleaved rounds (3)
# The peers are installed for the comparison only (libvips-tools,
# imagemagick, GNU time and python3-pil through apt).
set -euo pipefail
build=${1:-build}
files=${2:-200}
rounds=${3:-3}
top=$(cd "$(dirname "$0")/../.." && pwd)
batch=$(cd "$build" && pwd)/examples/lensworks-batch
oplist=$top/examples/samples/brighten.opl
[ -x "$batch" ] || { echo "no $batch: build the target lensworks-batch first" >&2; exit 1; }

need=()
command -v vips >/dev/null || need+=(libvips-tools)
command -v mogrify >/dev/null || need+=(imagemagick)
[ -x /usr/bin/time ] || need+=(time)
/usr/bin/python3 -c 'import PIL' 2>/dev/null || need+=(python3-pil)
if [ ${#need[@]} -gt 0 ]; then
  apt-get install -y "${need[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)

# Photo-like inputs: a few smooth fractal scenes, blurred a little, shifted
# and mirrored into as many different images as asked for.
mkdir "$work/in"
for b in 0 1 2 3 4 5 6 7; do
  convert -seed $((b + 1)) -size 1024x768 plasma:fractal -blur 0x1 "$work/base$b.ppm"
done
for ((i = 0; i < files; i++)); do
  b=$((i % 8))
  flip=""
  ((i / 8 % 2)) && flip="-flop"
  convert "$work/base$b.ppm" -roll +$((i * 37 % 1024))+$((i * 53 % 768)) $flip -quality 90 \
    "$work/in/$(printf 'photo%04d' $i).jpg"
done

cat >"$work/pillow_batch.py" <<'PY'
import os, sys
from PIL import Image
src, out, job = sys.argv[1], sys.argv[2], sys.argv[3]
for name in sorted(os.listdir(src)):
    stem = name.split('.')[0]
    image = Image.open(os.path.join(src, name)).convert('RGB')
    if job == 'png':
        corner = image.crop((0, 0, 25, 17)).point(lambda v: min(255, int(v * 1.3 + 0.5)))
        image.paste(corner, (0, 0))
        image.save(os.path.join(out, stem + '.png'))
    else:
        image.save(os.path.join(out, stem + '.jpg'))
PY

vips_one() {  # file job out
  local f=$1 job=$2 out=$3 stem
  stem=$(basename "$f" .jpg)
  if [ "$job" = png ]; then
    vips crop "$f" "$out/$stem.c.v" 0 0 25 17
    vips linear "$out/$stem.c.v" "$out/$stem.l.v" 1.3 0 --uchar
    vips insert "$f" "$out/$stem.l.v" "$out/$stem.png$VIPS_PNG" 0 0
    rm -f "$out/$stem.c.v" "$out/$stem.l.v"
  else
    vips copy "$f" "$out/$stem.jpg"
  fi
}

vips_loop() {  # job out
  local f
  for f in "$work"/in/*.jpg; do vips_one "$f" "$1" "$2"; done
}

run_side() {  # side job out -> the command
  local side=$1 job=$2 out=$3
  case $side in
    ours-all)
      if [ "$job" = png ]; then "$batch" -j "$cores" --op-list "$oplist" --format png --out "$out" "$work/in"
      else "$batch" -j "$cores" --format jpg --out "$out" "$work/in"; fi ;;
    ours-1)
      if [ "$job" = png ]; then "$batch" -j 1 --op-list "$oplist" --format png --out "$out" "$work/in"
      else "$batch" -j 1 --format jpg --out "$out" "$work/in"; fi ;;
    vips-1) VIPS_CONCURRENCY=1 vips_loop "$job" "$out" ;;
    # As many vips calls at once as there are cores, each on one thread.
    vips-par) printf '%s\0' "$work"/in/*.jpg |
        VIPS_CONCURRENCY=1 xargs -0 -P "$cores" -I{} bash -c 'vips_one "$1" "$2" "$3"' _ {} "$job" "$out" ;;
    # The same with the PNG row filters chosen per row, as ours (libpng's
    # default) and Pillow do; vips's own default writes unfiltered rows,
    # faster and about 1.8 times larger on these images.
    vips-1-f) VIPS_PNG='[filter=all]' run_side vips-1 "$job" "$out" ;;
    vips-par-f) VIPS_PNG='[filter=all]' run_side vips-par "$job" "$out" ;;
    mogrify)
      if [ "$job" = png ]; then mogrify -path "$out" -region 25x17+0+0 -evaluate multiply 1.3 +region -format png "$work"/in/*.jpg
      else mogrify -path "$out" -format jpg "$work"/in/*.jpg; fi ;;
    pillow) /usr/bin/python3 "$work/pillow_batch.py" "$work/in" "$out" "$job" ;;
  esac
}
export -f run_side vips_loop vips_one
export batch oplist work cores VIPS_PNG=

sides_of() {  # job
  if [ "$1" = png ]; then echo ours-all ours-1 vips-1 vips-par vips-1-f vips-par-f mogrify pillow
  else echo ours-all ours-1 vips-1 vips-par mogrify pillow; fi
}
declare -A times peak
for job in png jpg; do
  for ((r = 0; r < rounds; r++)); do
    for side in $(sides_of $job); do
      out=$work/out-$side-$job
      rm -rf "$out" && mkdir "$out"
      /usr/bin/time -f '%e %M' -o "$work/t" bash -c 'run_side "$@" >/dev/null 2>&1' _ "$side" "$job" "$out"
      read -r wall kb <"$work/t"
      made=$(ls "$out" | grep -c "\.$job\$" || true)
      [ "$made" -eq "$files" ] || { echo "$side $job: $made of $files files written" >&2; exit 1; }
      times[$side-$job]+="$wall "
      [ "${peak[$side-$job]:-0}" -ge "$kb" ] || peak[$side-$job]=$kb
    done
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
echo "lensworks-batch against peers: $files images of 1024 x 768, $rounds rounds, $cores cores; load: $(uptime | sed 's/.*load/load/')"
for job in png jpg; do
  echo "== JPEG -> ${job^^}$([ "$job" = png ] && echo ' with brighten.opl')"
  ours_all=$(echo "${times[ours-all-$job]}" | median)
  ours_one=$(echo "${times[ours-1-$job]}" | median)
  for side in $(sides_of $job); do
    m=$(echo "${times[$side-$job]}" | median)
    printf '  %-9s %8.2f s  peak %7d KiB  ours-all/this %5.2f  ours-1/this %5.2f   (rounds: %s)\n' \
      "$side" "$m" "${peak[$side-$job]}" "$(echo "$ours_all / $m" | bc -l)" "$(echo "$ours_one / $m" | bc -l)" \
      "${times[$side-$job]}"
  done
done
echo "peak: the largest resident set of one process of the side (ours: the parent or one worker)"
