#!/bin/sh
# A headless GNOME Shell with its real screen-cast portal, for one test program.
# Usage: gnome_session.sh RUNTIME_FOLDER WALLPAPER WIDTH HEIGHT
# Runs as the session's user, in RUNTIME_FOLDER (its HOME and XDG_RUNTIME_DIR). When all runs,
# RUNTIME_FOLDER/environment holds what a client needs (one NAME=value per line) and the script
# waits; ending its process group ends the session.
set -u
rt=$1 wallpaper=$2 width=$3 height=$4
export HOME="$rt" XDG_RUNTIME_DIR="$rt" XDG_CONFIG_HOME="$rt/config" XDG_DATA_HOME="$rt/data"
export XDG_CACHE_HOME="$rt/cache" XDG_STATE_HOME="$rt/state" XDG_CURRENT_DESKTOP=GNOME
export XDG_SESSION_TYPE=wayland
cd "$rt" || exit 1

fail() { echo "$*" >"$rt/problem"; exit 1; }
waitfor() { # TEST SECONDS
  i=0
  while ! eval "$1"; do
    i=$((i + 1)); [ $i -gt $(($2 * 10)) ] && return 1; sleep 0.1
  done
}

# gnome-shell stops at start without a system bus; a private one stands in.
cat >system.conf <<CONF
<busconfig><type>system</type><listen>unix:path=$rt/system_bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$rt/system.conf" --nofork --nopidfile >daemons.log 2>&1 &
dbus-daemon --session --address="unix:path=$rt/bus" --nofork --nopidfile >>daemons.log 2>&1 &
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$rt/system_bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$rt/bus"
waitfor '[ -S "$rt/bus" ] && [ -S "$rt/system_bus" ]' 10 || fail "dbus-daemon did not start"

gsettings set org.gnome.desktop.background picture-uri "file://$wallpaper"
gsettings set org.gnome.desktop.background picture-options centered
gsettings set org.gnome.desktop.interface enable-animations false
gsettings set org.gnome.desktop.screensaver lock-enabled false
gsettings set org.gnome.desktop.lockdown disable-lock-screen true
# Banners would cover the desktop a test records.
gsettings set org.gnome.desktop.notifications show-banners false
gsettings set org.gnome.desktop.session idle-delay 0

gnome-shell --headless --wayland --virtual-monitor "${width}x$height" >shell.log 2>&1 &
shell=$!
# Ended, the shell takes XWayland's sockets and locks along.
trap 'kill $shell; wait $shell; exit 0' TERM
waitfor 'grep -q "Using public X11 display" shell.log && ls "$rt"/.mutter-Xwaylandauth.* >/dev/null 2>&1' 30 ||
  fail "gnome-shell did not start: $(grep -m1 -i error shell.log)"
DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' shell.log | head -n1)
export WAYLAND_DISPLAY=wayland-0 DISPLAY
XAUTHORITY=$(ls "$rt"/.mutter-Xwaylandauth.* | head -n1)
export XAUTHORITY
waitfor 'xdpyinfo >/dev/null 2>&1' 20 || fail "XWayland did not start"
# The portal's dialog is an X11 window, which the test can click with xdotool.
export GDK_BACKEND=x11
dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XAUTHORITY GDK_BACKEND \
  XDG_CURRENT_DESKTOP XDG_SESSION_TYPE >>daemons.log 2>&1

pipewire >>daemons.log 2>&1 &
waitfor '[ -S "$rt/pipewire-0" ]' 10 || fail "pipewire did not start"
wireplumber >>daemons.log 2>&1 &
/usr/libexec/xdg-desktop-portal-gnome >>daemons.log 2>&1 &
/usr/libexec/xdg-desktop-portal -r >>daemons.log 2>&1 &
waitfor 'gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.ScreenCast version >/dev/null 2>&1' 20 ||
  fail "the screen-cast portal did not answer"
# The shell starts in the Overview, over every window.
waitfor 'gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive "<false>" >/dev/null 2>&1' 10 ||
  fail "the Overview does not close"

for name in HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME \
  XDG_CURRENT_DESKTOP XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DISPLAY XAUTHORITY; do
  eval "echo $name=\$$name"
done >environment.part
mv environment.part environment
wait
