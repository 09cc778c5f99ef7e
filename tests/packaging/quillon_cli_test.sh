#!/usr/bin/env bash
# Runs a quillon program where it must answer without a display: --help, --version, a wrong
# option (the usage on standard error, status 2), and any start with no X display or one that
# does not answer, which must end with one clear line and status 1, not a Qt abort.
# Usage: quillon_cli_test.sh PROGRAM VERSION
set -uo pipefail
program=$1 version=$2
no_display="quillon: no X display (DISPLAY is not set)"
failures=0
err_file=$(mktemp)
trap 'rm -f "$err_file"' EXIT

# expect STATUS STDOUT-PATTERN STDERR-PATTERN -- ENV-AND-ARGS...: runs `env ENV-AND-ARGS` with
# the program in place of the word PROGRAM; the patterns are bash globs for the whole output.
expect() {
  local status=$1 out_pattern=$2 err_pattern=$3
  shift 4
  local words=("${@/#PROGRAM/$program}") out err code
  out=$(env "${words[@]}" 2>"$err_file")
  code=$?
  err=$(<"$err_file")
  # shellcheck disable=SC2053  # the patterns are globs
  if [[ $code != "$status" || $out != $out_pattern || $err != $err_pattern ]]; then
    echo "FAIL: ${words[*]}: status $code, stdout '${out:0:200}', stderr '${err:0:300}'" >&2
    failures=$((failures + 1))
  fi
}

# The window and /ih say "Quillon v1.0": --version tells the same release.
if [[ $version != 1.0.* ]]; then
  echo "FAIL: the version $version is not the window's v1.0" >&2
  failures=$((failures + 1))
fi

bare=(-u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM)
expect 0 'usage: quillon *--version*' "" -- "${bare[@]}" PROGRAM --help
expect 0 'usage: quillon *' "" -- "${bare[@]}" PROGRAM -h
expect 0 "quillon $version" "" -- "${bare[@]}" PROGRAM --version
# A wrong option is refused before any display is looked for, with or without one.
usage_after() { printf '%s\n%s' "quillon: $1" 'usage: quillon *'; }
expect 2 "" "$(usage_after "unknown option '--bogus'")" -- "${bare[@]}" PROGRAM --bogus
expect 2 "" "$(usage_after "unknown option '-x'")" -- "${bare[@]}" DISPLAY=:9999 PROGRAM /ih -x
expect 2 "" "$(usage_after "option '-display' needs a value")" -- "${bare[@]}" PROGRAM -display
expect 1 "" "$no_display" -- "${bare[@]}" PROGRAM
expect 1 "" "$no_display" -- "${bare[@]}" PROGRAM /ih
expect 1 "" "$no_display" -- "${bare[@]}" DISPLAY= PROGRAM
# A Wayland session without XWayland: the program still needs X.
expect 1 "" "$no_display" -- "${bare[@]}" WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland PROGRAM
# Qt's own complaints may come first; the last line is ours. No server answers on display 9999.
expect 1 "" '*quillon: cannot open the X display ":9999"' -- "${bare[@]}" DISPLAY=:9999 PROGRAM
# A command for the running program (the bus daemon may speak first): none runs on a bus of the
# test's own, and without a bus it says why it cannot reach one. With none running, --start-stop
# starts the program, which needs a display.
expect 1 "" "*quillon: --pause-resume: no Quillon is running" -- "${bare[@]}" \
  dbus-run-session -- PROGRAM --pause-resume
expect 1 "" "quillon: --discard: the running Quillon cannot be reached: *" -- "${bare[@]}" \
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus PROGRAM --discard
expect 1 "" "*$no_display" -- "${bare[@]}" dbus-run-session -- PROGRAM --start-stop

# Started from a Wayland desktop's menu, nobody reads standard error: the start without XWayland
# also asks the desktop's notification service, on a bus of the test's own, to say why.
bus_files=$(mktemp -d)
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$bus_files/address" 4>"$bus_files/pid"
bus_address=$(head -n1 "$bus_files/address")
DBUS_SESSION_BUS_ADDRESS=$bus_address dbus-monitor "interface='org.freedesktop.Notifications'" \
  >"$bus_files/monitor" 2>&1 &
monitor=$!
for _ in $(seq 50); do
  grep -q NameAcquired "$bus_files/monitor" && break
  sleep 0.1
done
expect 1 "" "$no_display" -- "${bare[@]}" DBUS_SESSION_BUS_ADDRESS="$bus_address" \
  WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland PROGRAM
sleep 0.5
if ! grep -q 'member=Notify' "$bus_files/monitor" ||
  ! grep -q 'string "Quillon cannot start"' "$bus_files/monitor" ||
  ! grep -q 'xwayland enable' "$bus_files/monitor"; then
  echo "FAIL: no notification said why the Wayland start ended:" >&2
  cat "$bus_files/monitor" >&2
  failures=$((failures + 1))
fi
kill "$monitor" "$(cat "$bus_files/pid")" 2>/dev/null
wait "$monitor" 2>/dev/null
rm -rf "$bus_files"
exit $((failures > 0))
