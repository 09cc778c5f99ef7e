#!/usr/bin/env bash
# Takes the README's colour-reduction picture under a private Xvfb: the same desktop recorded with
# "ColorReduction" 2 (the halftone palette) and with 8 (a palette built from the recording), the
# first frame of each side by side. Run from the repository root after building; writes
# docs/reduction.png. The build folder is $BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/picture-session.sh

# Soft colours as desktops have them: a cream editor, a green button, a gradient, a photo.
font=DejaVu-Sans
convert -size 1280x800 gradient:'#dfe9f3'-'#9fb8d0' \
  -fill '#fdf6e3' -draw 'roundrectangle 360,240 900,560 8,8' \
  -fill '#e8e2d0' -draw 'rectangle 360,240 900,272' \
  -font "$font" -fill '#586e75' -pointsize 14 -annotate +376+262 'todo.txt - Editor' \
  -fill '#657b83' -pointsize 15 \
  -annotate +380+306 'Buy oat milk and coffee' \
  -annotate +380+330 'Call the plumber about the sink' \
  -annotate +380+354 'Send the slides to Ana' \
  -fill '#859900' -draw 'roundrectangle 380,380 520,414 6,6' \
  -fill white -pointsize 15 -annotate +420+403 'Done' \
  -fill '#cb4b16' -draw 'roundrectangle 540,380 680,414 6,6' \
  -fill white -annotate +578+403 'Later' \
  \( -size 190x130 gradient:'#f6d365'-'#fda085' \) -geometry +690+410 -composite \
  \( -size 190x60 gradient:'#89f7fe'-'#66a6ff' \) -geometry +690+350 -composite \
  "$work/desktop.png"

# Records a moment of the desktop with the given mode; prints the first frame's file.
record() {
  local mode=$1 folder="$work/mode$1"
  mkdir -p "$folder"
  cp "$build/quillon" "$folder/"
  printf '[Optimization]\r\nCrop=1\r\nMerge=1\r\nCleanup=1\r\nColorMap=1\r\nColorReduction=%s\r\nTimer=150\r\n' \
    "$mode" >"$folder/Setings.ini"
  "$folder/quillon" &
  pid=$!
  local id=
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^Quillon v1.0$' 2>/dev/null | head -1) || true
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "reduction-picture.sh: Quillon did not start" >&2; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$id")"
  sleep 1
  display -window root "$work/desktop.png" || true  # draws, then exits with 1
  record_button_spot
  xdotool mousemove "$record_x" "$record_y" click 1
  sleep 1
  xdotool click 1
  for _ in $(seq 150); do
    compgen -G "$folder/Gifs/*.gif" >/dev/null && break
    sleep 0.2
  done
  compgen -G "$folder/Gifs/*.gif" >/dev/null || { echo "reduction-picture.sh: nothing saved" >&2; exit 1; }
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  pid=
  convert "$(compgen -G "$folder/Gifs/*.gif" | head -1)[0]" "$work/frame$mode.png"
}
record 2
record 8

label() {
  convert "$work/frame$1.png" -background white -fill '#333333' -font "$font" -pointsize 16 \
    label:"$2" -gravity center -append "$work/labelled$1.png"
}
label 2 'ColorReduction 2: the halftone palette'
label 8 'ColorReduction 8: a palette from the recording'
mkdir -p docs
convert "$work/labelled2.png" "$work/labelled8.png" -background white -splice 12x0 +append \
  -chop 12x0 docs/reduction.png
echo docs/reduction.png
