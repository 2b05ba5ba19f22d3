#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Mivonel need, when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libfontconfig-dev
  fonts-liberation
)
if [ "${1:-}" = "--test" ]; then
  packages+=(xvfb xauth openbox xdotool x11-utils imagemagick dbus dbus-x11 at-spi2-core
             python3-pyatspi clang libclang-rt-dev desktop-file-utils groff-base
             mandoc man-db appstream locales qt6-translations-l10n
             weston qt6-wayland fonts-dejavu-core python3 acl libfaketime)
fi
if [ "${1:-}" = "--bench" ]; then
  # bench/run and bench/look: the X servers, the session bus and the accessibility bus, the Xlib
  # of the window watcher with its damage and cursor extensions, the peer tools, and what
  # bench/look reads a window with (and a fixed clock for the editor's time picker).
  packages+=(xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi libx11-dev libxdamage-dev
             libxfixes-dev python3 zenity x11-apps yad kdialog x11-utils xdotool faketime)
fi
if [ "${1:-}" = "--package" ]; then
  # tests/package_check.sh: cpack's dpkg-shlibdeps and file, lintian, readelf, and the X server
  # the installed program shows its message on.
  packages+=(dpkg-dev file binutils lintian man-db xvfb xauth openbox xdotool x11-utils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
