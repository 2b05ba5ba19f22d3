#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Mivonel need, when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev libgl-dev libfontconfig-dev
  libxcb1-dev libwayland-dev wayland-protocols
  fonts-liberation
)
# The build set alone, for debian/control's Build-Depends to be held against.
if [ "${1:-}" = "--list" ]; then
  echo "${packages[*]}"
  exit 0
fi
if [ "${1:-}" = "--test" ]; then
  packages+=(xvfb xauth openbox xdotool x11-utils imagemagick dbus dbus-x11 at-spi2-core
             python3-pyatspi clang libclang-rt-dev desktop-file-utils groff-base
             mandoc man-db appstream locales qt6-translations-l10n
             weston qt6-wayland fonts-dejavu-core python3 acl kwin-wayland sway kwin-x11 xterm
             orca speech-dispatcher util-linux mutter wtype libfaketime)
fi
if [ "${1:-}" = "--check" ]; then
  # .ci/run's checks of the sources: the formatter and the linter the repository's settings are for.
  packages+=(clang-format-14 clang-tidy-14)
fi
if [ "${1:-}" = "--bench" ]; then
  # bench/run and bench/look: the X servers, the session bus and the accessibility bus, the Xlib
  # of the window watcher with its damage and cursor extensions, the peer tools, and what
  # bench/look reads a window with (and a fixed clock for the editor's time picker).
  packages+=(xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi libx11-dev libxdamage-dev
             libxfixes-dev python3 zenity x11-apps yad kdialog x11-utils xdotool faketime)
fi
if [ "${1:-}" = "--package" ]; then
  # tests/package_check.sh: dpkg-buildpackage with debhelper (building as root needs no fakeroot:
  # Rules-Requires-Root: no), reprotest with what its variations use (faketime, the locales it
  # switches to, sudo for the build as another user and in a namespace of its own) and diffoscope
  # to compare, lintian, readelf, and debootstrap and autopkgtest for the installed-package tests.
  packages+=(dpkg-dev debhelper reprotest diffoscope-minimal faketime locales-all sudo
             lintian binutils debootstrap autopkgtest)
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
