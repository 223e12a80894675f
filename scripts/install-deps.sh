#!/usr/bin/env bash
# Installs the Debian packages Fotomaru needs. Usage: install-deps.sh [run|test|wayland|kde|bench|fuzz|package]
# Only missing packages are installed; root runs apt-get directly, others through sudo.
set -euo pipefail

build_pkgs=(g++ cmake ninja-build pkg-config ccache qt6-base-dev qt6-base-private-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-shm0-dev libxcb-xkb-dev libx11-dev libx11-xcb-dev
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libdeflate-dev libpulse-dev libmpg123-dev libcanberra-dev librsvg2-bin)
# libdeflate0: the PNG encoder's deflate at run time (libdeflate-dev pulls it
# in on a build machine; the Debian package depends on it).
# The private session (test-session.sh) needs xrandr (x11-xserver-utils) and
# xprop (x11-utils) besides the X server, openbox and the audio server.
run_pkgs=(libdeflate0 libcanberra-pulse sound-theme-freedesktop fonts-ipafont-gothic fonts-noto-cjk xvfb xauth openbox
  x11-xserver-utils x11-utils pulseaudio)
# xdg-utils: the desktop's default handler (xdg-open), which the test of the
# started programs' environment runs for real.
test_pkgs=(x11-utils xdotool xclip xterm trash-cli desktop-file-utils libglib2.0-bin pulseaudio-utils
  pngcheck libjpeg-turbo-progs sox lame inotify-tools e2fsprogs xdg-utils)
# The Wayland pieces: the protocol code generator, the protocols, PipeWire.
wayland_build_pkgs=(libwayland-dev wayland-protocols libpipewire-0.3-dev)
# The Wayland test session (scripts/wayland-session.sh): headless sway with
# XWayland, PipeWire, the portal front end with its wlroots backend, and what
# the stand-in portal backend uses (python3-dbus, GStreamer into PipeWire).
wayland_pkgs=(sway swaybg grim xwayland pipewire pipewire-bin wireplumber xdg-desktop-portal
  xdg-desktop-portal-wlr dbus-user-session libglib2.0-bin python3-dbus python3-gi
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-pipewire procps xdotool)
# The KDE test session (scripts/kde-session.sh, run by scripts/kde-tests.sh):
# headless KWin with XWayland, kglobalaccel and KDE's portal backend (its
# ScreenCast and GlobalShortcuts), on the Wayland session's PipeWire, portal
# front end and Python D-Bus; xterm puts a known window on the screen,
# xdpyinfo (x11-utils) waits for XWayland. The package test's tools make the
# package that the session shows at its installed place.
kde_pkgs=(kwin-wayland libkf5globalaccel-bin xdg-desktop-portal-kde qtwayland5 xwayland dbus-daemon
  x11-utils xterm)
# The benchmark programs are built by the test command too, so that they keep
# building; the burst probe presses the hotkey itself, through XTEST.
bench_build_pkgs=(libxcb-xtest0-dev)
bench_pkgs=(scrot maim imagemagick inotify-tools xrestop)
# Making the Debian package and checking it (the package test does both).
package_pkgs=(dpkg-dev file binutils man-db lintian appstream desktop-file-utils)
# libFuzzer and the sanitizer runtimes come with clang.
fuzz_pkgs=(clang libclang-rt-dev)

want=("${build_pkgs[@]}" "${wayland_build_pkgs[@]}" "${run_pkgs[@]}")
case "${1:-run}" in
  test) want+=("${test_pkgs[@]}" "${bench_build_pkgs[@]}" "${wayland_pkgs[@]}" "${package_pkgs[@]}" "${kde_pkgs[@]}") ;;
  wayland) want+=("${wayland_pkgs[@]}") ;;
  kde) want+=("${wayland_pkgs[@]}" "${package_pkgs[@]}" "${kde_pkgs[@]}") ;;
  bench) want+=("${test_pkgs[@]}" "${bench_build_pkgs[@]}" "${bench_pkgs[@]}") ;;
  fuzz) want+=("${test_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
  package) want+=("${package_pkgs[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
