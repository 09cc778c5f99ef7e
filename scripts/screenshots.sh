#!/usr/bin/env bash
# Takes the README's two screenshots under a private Xvfb: the viewfinder over a desktop, and the
# player showing a recording just made. Run from the repository root after building; writes
# docs/viewfinder.png and docs/player.png. The build folder is $BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/picture-session.sh
cp "$build/quillon" "$work/"  # a fresh program folder

# A desktop with an editor window in the middle, where the viewfinder opens.
font=DejaVu-Sans
convert -size 1280x800 gradient:'#2b5876'-'#4e4376' \
  -fill '#00000040' -draw 'roundrectangle 366,246 906,566 10,10' \
  -fill '#f4f1de' -draw 'roundrectangle 360,240 900,560 10,10' \
  -fill '#3d405b' -draw 'roundrectangle 360,240 900,276 10,10' -draw 'rectangle 360,262 900,276' \
  -font "$font" -fill white -pointsize 15 -annotate +378+264 'notes.md - Editor' \
  -fill '#e07a5f' -draw 'circle 872,258 878,258' \
  -fill '#3d405b' -pointsize 22 -annotate +392+318 'Release notes' \
  -fill '#555555' -pointsize 15 \
  -annotate +392+352 '- Record any part of the screen as a GIF' \
  -annotate +392+378 '- Play it back right away, frame by frame' \
  -annotate +392+404 '- Copy the file or a single frame anywhere' \
  -fill '#81b29a' -draw 'roundrectangle 392,430 560,470 6,6' \
  -fill white -pointsize 16 -annotate +428+456 'Download' \
  -fill '#f2cc8f' -draw 'circle 760,470 800,470' \
  -fill '#e07a5f' -draw 'polygon 720,520 800,520 760,440' \
  "$work/desktop.png"

"$work/quillon" &
pid=$!
id=
for _ in $(seq 100); do
  id=$(xdotool search --onlyvisible --name '^Quillon v1.0$' 2>/dev/null | head -1) || true
  [ -n "$id" ] && break
  sleep 0.2
done
[ -n "$id" ] || { echo "screenshots.sh: Quillon did not start" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$id")"
sleep 1
# Drawn once the window is up: the root window has no background of its own to repaint from.
display -window root "$work/desktop.png" || true  # draws, then exits with 1
crop="$((WIDTH + 80))x$((HEIGHT + 80))+$((X - 40))+$((Y - 40))"
mkdir -p docs
xdotool mousemove 1200 760
import -window root -crop "$crop" +repage docs/viewfinder.png

# Record a moment, stop, and wait for the file; the window then shows its first frame.
record_button_spot
xdotool mousemove "$record_x" "$record_y" click 1
sleep 1.2
xdotool click 1
for _ in $(seq 150); do
  compgen -G "$work/Gifs/*.gif" >/dev/null && break
  sleep 0.2
done
compgen -G "$work/Gifs/*.gif" >/dev/null || { echo "screenshots.sh: nothing saved" >&2; exit 1; }
xdotool mousemove 1200 760
sleep 1
import -window root -crop "$crop" +repage docs/player.png
echo "docs/viewfinder.png docs/player.png"
