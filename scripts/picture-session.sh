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
