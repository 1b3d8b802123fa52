#!/bin/sh
# Generates the demo set the main job is shown with: a folder of 30 numbered pictures, an image
# list of them and a short movie. Nothing is downloaded: ffmpeg draws its own test pattern.
# Usage: make_demo.sh FFMPEG OUTDIR
set -eu
ffmpeg=$1
out=$2
mkdir -p "$out/pictures"
run() { "$ffmpeg" -v error -y "$@"; }
# 320 x 240 pictures, each with its number burnt in by the pattern's own frame counter.
run -f lavfi -i "testsrc=size=320x240:rate=10" -frames:v 30 -pix_fmt bgr24 \
    "$out/pictures/%03d.bmp"
run -f lavfi -i "testsrc2=size=320x240:rate=25:duration=4" -c:v mpeg4 -g 12 -q:v 4 \
    "$out/movie.avi"
{
  printf '[VIEW SPEED]\r\n0200\r\n[BMP LIST]\r\nNum of list=30\r\n'
  for f in "$out"/pictures/*.bmp; do printf '%s\r\n' "$f"; done
} > "$out/pictures.lst"
