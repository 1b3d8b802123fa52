#!/bin/sh
# Generates the small movies the movie source tests read.
# Usage: make_test_movies.sh FFMPEG OUTDIR [FFPROBE]  (FFPROBE: default, ffprobe on the PATH)
set -eu
ffmpeg=$1
out=$2
ffprobe=${3:-ffprobe}
mkdir -p "$out"
run() { "$ffmpeg" -v error -y "$@"; }
# 162 x 120 at 25 fps for 2 s (50 frames): rows of 486 bytes pad to 488 as RGB24.
src="testsrc2=size=162x120:rate=25:duration=2"
run -f lavfi -i "$src" -c:v mpeg4 -g 12 -q:v 4 "$out/mpeg4.avi"
run -f lavfi -i "$src" -c:v wmv2 -g 12 -q:v 4 "$out/wmv2.wmv"
run -f lavfi -i "$src" -c:v mpeg1video -g 10 -q:v 4 -f mpeg "$out/mpeg1.mpg"
run -f lavfi -i "$src" -c:v libx264 -g 10 -bf 2 -pix_fmt yuv420p "$out/h264.mp4"
run -f lavfi -i "$src" -f lavfi -i "sine=frequency=440:duration=2" -c:v mpeg4 -g 12 -q:v 4 \
    -c:a pcm_s16le "$out/with_audio.avi"
run -f lavfi -i "sine=frequency=440:duration=1" "$out/audio_only.wav"
# Truncated copies: the MP4 loses its index (written at the end), the AVI its second half.
size=$(stat -c %s "$out/h264.mp4")
head -c $((size / 2)) "$out/h264.mp4" > "$out/truncated.mp4"
size=$(stat -c %s "$out/mpeg4.avi")
head -c $((size * 6 / 10)) "$out/mpeg4.avi" > "$out/truncated.avi"
# A damaged end that does not decode: the AVI cut 4 bytes into the data of its packet 28 (of
# 50; the packet's position is that of its 8-byte chunk header). It indexes 29 frames, of which
# the last cannot be decoded: the movie ends at frame 27.
pos=$("$ffprobe" -v error -select_streams v:0 -show_entries packet=pos -of csv=p=0 \
      "$out/mpeg4.avi" | sed -n 29p)
head -c $((pos + 12)) "$out/mpeg4.avi" > "$out/damaged_end.avi"
printf 'this is a text file, not a movie\n' > "$out/not_a_movie.avi"
