#!/usr/bin/env bash
# Takes the README's screenshots under a private Xvfb: the viewfinder over a desktop, the player
# showing a recording just made, and the same with its trim markers dragged in. Run from the
# repository root after building; writes docs/viewfinder.png, docs/player.png and docs/trim.png.
# The build folder is $BUILD_DIR (default build).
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
# The same with a line being typed, shown while recording so that it has frames to trim.
typed=("- Trim" "- Trim it" "- Trim it before" "- Trim it before sharing")
for i in "${!typed[@]}"; do
  convert "$work/desktop.png" -font "$font" -fill '#555555' -pointsize 15 \
    -annotate +392+500 "${typed[$i]}" "$work/typed$i.png"
done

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
for i in "${!typed[@]}"; do
  sleep 0.4
  display -window root "$work/typed$i.png" || true
done
sleep 0.5
xdotool click 1
for _ in $(seq 150); do
  compgen -G "$work/Gifs/*.gif" >/dev/null && break
  sleep 0.2
done
compgen -G "$work/Gifs/*.gif" >/dev/null || { echo "screenshots.sh: nothing saved" >&2; exit 1; }
xdotool mousemove 1200 760
sleep 1
import -window root -crop "$crop" +repage docs/player.png

# The trim markers, yellow under the position bar's groove, dragged a fifth of the way in: found
# in the row of the toolbar with the most of their yellow.
eval "$(xdotool getwindowgeometry --shell "$id")"
yellow=$(import -window root -crop "${WIDTH}x40+${X}+$((Y + HEIGHT - 40))" -depth 8 txt:- |
  awk -F'[,: ]+' -v left="$X" -v top="$((Y + HEIGHT - 40))" \
    '/#FF(C[8-9A-F]|D[0-9A-F])0[0-9A-F]/ { print left + $1, top + $2 }')
marker_y=$(awk '{ n[$2]++ } END { for (y in n) if (n[y] > best) { best = n[y]; row = y }; print row }' \
  <<<"$yellow")
mapfile -t markers < <(awk -v row="$marker_y" '$2 == row { print $1 }' <<<"$yellow" | sort -n |
  awk 'NR == 1 || $1 != last + 1 { if (NR > 1) print start + int((last - start) / 2); start = $1 }
       { last = $1 } END { if (NR) print start + int((last - start) / 2) }')
((${#markers[@]} == 2)) || { echo "screenshots.sh: no trim markers" >&2; exit 1; }
fifth=$(((markers[1] - markers[0]) / 5))
for move in "${markers[0]} $fifth" "${markers[1]} -$fifth"; do
  read -r from by <<<"$move"
  xdotool mousemove "$from" "$marker_y" mousedown 1 sleep 0.2 \
    mousemove "$((from + by / 2))" "$marker_y" sleep 0.2 mousemove "$((from + by))" "$marker_y" \
    sleep 0.2 mouseup 1
done
xdotool mousemove 1200 760
sleep 0.5
import -window root -crop "$crop" +repage docs/trim.png
echo "docs/viewfinder.png docs/player.png docs/trim.png"
