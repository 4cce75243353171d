#!/usr/bin/env bash
# Import speed of velora-movie against ffmpeg alone: a 60 s 1920 x 1080 30 fps
# H.264 clip (made here by ffmpeg) imported to a .bfm of the stream layout,
# against ffmpeg decoding the same clip to grey raw frames of the same size.
# Target: at most 1.2 times ffmpeg's time. Not part of CI (it takes minutes).
# Usage: bench/movie_import_bench.sh [build-folder] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
tool=$(realpath "$build/velora-movie")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "making the clip (60 s, 1920x1080, 30 fps, H.264)..."
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 60 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p clip.mp4

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); python3 -c "print(round($e - $s, 3))"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

ffmpeg_alone() {
  ffmpeg -hide_banner -loglevel error -nostdin -i clip.mp4 -an \
    -vf "scale=368:112:force_original_aspect_ratio=decrease,format=gray" \
    -fps_mode passthrough -f rawvideo -pix_fmt gray - >/dev/null
}
import() { "$tool" import clip.mp4 out.bfm --layout stream; }

ffmpeg_times=(); import_times=()
for i in $(seq "$runs"); do
  ffmpeg_times+=("$(seconds ffmpeg_alone)")
  import_times+=("$(seconds import)")
done
f=$(printf '%s\n' "${ffmpeg_times[@]}" | median)
m=$(printf '%s\n' "${import_times[@]}" | median)
ratio=$(python3 -c "print(round($m / $f, 3))")
echo "ffmpeg alone:        ${ffmpeg_times[*]} s (median $f s)"
echo "velora-movie import: ${import_times[*]} s (median $m s)"
echo "ratio: $ratio (target at most 1.2)"
"$tool" info out.bfm | grep -E "frames|duration"
python3 -c "import sys; sys.exit(0 if $ratio <= 1.2 else 1)"
