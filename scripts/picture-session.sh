# Sourced by the scripts that take the README's pictures, from the repository root: sets $build
# (the build folder, $BUILD_DIR or build), runs the script again under a private Xvfb of
# 1280 x 800 unless it runs under one already, and gives it a scratch folder $work and $pid, a
# program to end; both are cleaned up at exit.
build=${BUILD_DIR:-build}
if [ -z "${QUILLON_SCREENSHOTS_XVFB:-}" ]; then
  export QUILLON_SCREENSHOTS_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset" "$0" "$@"
fi

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A number of the toolbar's geometry by its name in src/session/toolbar_geometry.h.
toolbar_geometry() {
  sed -n "s/^constexpr int $1 = \([0-9]*\);.*/\1/p" src/session/toolbar_geometry.h
}
# Where to click the Record button of the viewfinder whose outer rectangle is X, Y, WIDTH, HEIGHT
# (as xdotool getwindowgeometry --shell sets them).
record_button_spot() {
  local edge toolbar left side
  edge=$(toolbar_geometry kViewfinderBorder) toolbar=$(toolbar_geometry kToolbarHeight)
  left=$(toolbar_geometry kRecordButtonLeft) side=$(toolbar_geometry kButtonSide)
  record_x=$((X + edge + left + side / 2)) record_y=$((Y + HEIGHT - edge - toolbar / 2))
}
