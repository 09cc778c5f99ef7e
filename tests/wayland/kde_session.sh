#!/bin/sh
# KDE Plasma's compositor (KWin, with XWayland) and KDE's real screen-cast portal, for one test
# program. KWin runs nested in an Xvfb screen of its size, drawn with QPainter, so that the
# portal's dialog (a Wayland window) can be seen and clicked from that screen.
# Usage: kde_session.sh RUNTIME_FOLDER WALLPAPER WIDTH HEIGHT (the wallpaper is not used: without
# OpenGL, KWin's monitor streams carry no pictures.)
# Runs as the session's user, in RUNTIME_FOLDER (its HOME and XDG_RUNTIME_DIR). When all runs,
# RUNTIME_FOLDER/environment holds what a client needs (one NAME=value per line; the outer Xvfb
# screen in QUILLON_TEST_OUTER_DISPLAY) and the script waits; ending its process group ends the
# session.
set -u
rt=$1 width=$3 height=$4
export HOME="$rt" XDG_RUNTIME_DIR="$rt" XDG_CONFIG_HOME="$rt/config" XDG_DATA_HOME="$rt/data"
export XDG_CACHE_HOME="$rt/cache" XDG_STATE_HOME="$rt/state" XDG_CURRENT_DESKTOP=KDE
export XDG_SESSION_TYPE=wayland KDE_FULL_SESSION=true
cd "$rt" || exit 1

fail() { echo "$*" >"$rt/problem"; exit 1; }
waitfor() { # TEST SECONDS
  i=0
  while ! eval "$1"; do
    i=$((i + 1)); [ $i -gt $(($2 * 10)) ] && return 1; sleep 0.1
  done
}

dbus-daemon --session --address="unix:path=$rt/bus" --nofork --nopidfile >daemons.log 2>&1 &
export DBUS_SESSION_BUS_ADDRESS="unix:path=$rt/bus"
waitfor '[ -S "$rt/bus" ]' 10 || fail "dbus-daemon did not start"

exec 5>"$rt/outer_display"
Xvfb -displayfd 5 -screen 0 "${width}x${height}x24" -nolisten tcp >xvfb.log 2>&1 &
waitfor '[ -s "$rt/outer_display" ]' 20 || fail "Xvfb did not start"
outer=":$(head -n1 "$rt/outer_display")"

pipewire >>daemons.log 2>&1 &
waitfor '[ -S "$rt/pipewire-0" ]' 10 || fail "pipewire did not start"
wireplumber >>daemons.log 2>&1 &

# The installed KWin carries a file capability that a container's kernel refuses; a copy has none.
cp /usr/bin/kwin_wayland "$rt/kwin_wayland" || fail "no kwin_wayland"
# KWin starts the program after it when XWayland is up, with the session's displays set.
DISPLAY=$outer KWIN_COMPOSE=Q "$rt/kwin_wayland" --x11-display "$outer" --xwayland \
  --width "$width" --height "$height" --socket wayland-kde \
  "sh -c 'echo \$\$ >\"$rt/program.pid\" && env >\"$rt/kwin.env.part\" && mv \"$rt/kwin.env.part\" \"$rt/kwin.env\" && exec sleep 1000000'" \
  >kwin.log 2>&1 &
kwin=$!
# KWin's program outlives it: it is ended too, or it keeps the user's processes going after the
# test.
trap 'kill $kwin; wait $kwin; [ -s "$rt/program.pid" ] && kill "$(cat "$rt/program.pid")"; exit 0' TERM
waitfor '[ -s "$rt/kwin.env" ]' 40 || fail "kwin_wayland did not start: $(grep -m1 -i error kwin.log)"
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$rt/kwin.env")
export WAYLAND_DISPLAY=wayland-kde DISPLAY
waitfor 'xdpyinfo >/dev/null 2>&1' 20 || fail "XWayland did not start"
dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP \
  XDG_SESSION_TYPE KDE_FULL_SESSION >>daemons.log 2>&1

/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde >>daemons.log 2>&1 &
/usr/libexec/xdg-desktop-portal -r >>daemons.log 2>&1 &
waitfor 'gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.ScreenCast version >/dev/null 2>&1' 20 ||
  fail "the screen-cast portal did not answer"

QUILLON_TEST_OUTER_DISPLAY=$outer
for name in HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME \
  XDG_CURRENT_DESKTOP XDG_SESSION_TYPE KDE_FULL_SESSION DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY \
  DISPLAY QUILLON_TEST_OUTER_DISPLAY; do
  eval "echo $name=\$$name"
done >environment.part
mv environment.part environment
wait
