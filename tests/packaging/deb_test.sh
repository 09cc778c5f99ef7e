#!/usr/bin/env bash
# Makes the Debian package of a built tree with cpack, unpacks it into a scratch root and checks
# what it installs. As root it also installs the package with dpkg and removes it again; a
# quillon package that was already installed is left alone.
# Usage: deb_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
installed=

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# dpkg, waiting while another package manager holds its lock.
dpkg_waiting() {
  for _ in $(seq 60); do
    dpkg "$@" 2>"$work/dpkg.err" && return 0
    grep -q "lock" "$work/dpkg.err" || break
    sleep 5
  done
  cat "$work/dpkg.err" >&2
  return 1
}

cleanup() {
  if [ -n "$installed" ]; then dpkg_waiting --purge quillon >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Checks the files installed under ROOT (an empty ROOT is the system itself).
check_installed() {
  local root=$1 share=$1/usr/share
  local desktop=$share/applications/io.github.quillon.quillon.desktop
  local metainfo=$share/metainfo/io.github.quillon.quillon.metainfo.xml
  [ "$("$root/usr/bin/quillon-gif" --version)" = "quillon-gif $version" ] ||
    fail "$root/usr/bin/quillon-gif --version"
  "$here/quillon_cli_test.sh" "$root/usr/bin/quillon" "$version" || fail "$root/usr/bin/quillon"

  local report
  report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ] || fail "$report"
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the release of $metainfo"
  # The entry starts an installed program with an installed icon.
  grep -qx "Exec=quillon" "$desktop" && [ -x "$root/usr/bin/quillon" ] || fail "Exec= of $desktop"
  grep -qx "Icon=quillon" "$desktop" && [ -f "$share/icons/hicolor/scalable/apps/quillon.svg" ] ||
    fail "Icon= of $desktop"

  local page
  for page in quillon quillon-gif; do
    report=$(zcat "$share/man/man1/$page.1.gz" | groff -man -ww -z -Tutf8 2>&1) &&
      [ -z "$report" ] || fail "man page $page: $report"
  done
  # The completion offers the commands and, inside a command, its options.
  report=$(bash -c 'source "$1"
    COMP_WORDS=(quillon-gif e); COMP_CWORD=1; _quillon_gif; echo "${COMPREPLY[*]}"
    COMP_WORDS=(quillon-gif edit --c); COMP_CWORD=2; _quillon_gif; echo "${COMPREPLY[*]}"' \
    _ "$share/bash-completion/completions/quillon-gif")
  [ "$report" = $'encode edit\n--cut --cut-still --crop' ] || fail "bash completion answered: $report"
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$work/out/quillon_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"
# The linked libraries come from dpkg-shlibdeps, the SVG icon plugin from the package rules.
depends=$(dpkg-deb --field "$deb" Depends)
for package in libc6 libqt6widgets6 libxcb-shm0 libqt6svg6; do
  tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qx "$package" ||
    fail "Depends lacks $package: $depends"
done

dpkg-deb --extract "$deb" "$work/root"
check_installed "$work/root"
# The metainfo and the desktop entry it launches, checked as one tree.
appstreamcli validate-tree --no-net "$work/root" || fail "appstreamcli validate-tree"

if [ "$(id -u)" = 0 ]; then
  if dpkg-query --show --showformat='${Status}' quillon 2>/dev/null | grep -q installed; then
    echo "a quillon package is installed already: skipping dpkg -i"
  else
    installed=yes
    dpkg_waiting --install "$deb" >/dev/null || fail "dpkg --install"
    check_installed ""
    dpkg_waiting --remove quillon >/dev/null || fail "dpkg --remove"
    installed=
    [ ! -e /usr/bin/quillon-gif ] || fail "dpkg --remove left /usr/bin/quillon-gif"
    dpkg_waiting --purge quillon >/dev/null || fail "dpkg --purge"
  fi
fi
echo "ok: $(basename "$deb")"
