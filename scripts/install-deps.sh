#!/usr/bin/env bash
# Installs the Debian packages Quillon builds, runs and tests with, when any is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libqt6svg6
  libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-randr0-dev
  libgtest-dev libgmock-dev libbenchmark-dev libgif-dev libzstd-dev libwebp-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
  xvfb xauth xdotool x11-utils openbox xterm fonts-dejavu-core dbus-daemon dbus-bin xclip
  imagemagick gifsicle ffmpeg
  libwayland-dev wayland-protocols sway swaybg grim xwayland
  libpipewire-0.3-dev libspa-0.2-dev pipewire wireplumber xdg-desktop-portal
  xdg-desktop-portal-wlr gnome-shell xdg-desktop-portal-gnome libglib2.0-bin
  kwin-wayland xdg-desktop-portal-kde plasma-workspace qml-module-org-kde-kirigami2
  qml-module-org-kde-kquickcontrolsaddons qml-module-org-kde-pipewire
  qml-module-qtquick-controls2 qml-module-qtquick-layouts qtwayland5
  clang libclang-rt-14-dev clang-format clang-tidy
  dpkg-dev file desktop-file-utils appstream groff-base
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
