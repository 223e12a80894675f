#!/usr/bin/env bash
# Installs the Debian packages Fotomaru needs. Usage: install-deps.sh [run|test|bench|fuzz|package]
# Only missing packages are installed; root runs apt-get directly, others through sudo.
set -euo pipefail

build_pkgs=(g++ cmake ninja-build pkg-config ccache qt6-base-dev qt6-base-private-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-shm0-dev libxcb-xkb-dev libx11-dev libx11-xcb-dev
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libpulse-dev libmpg123-dev libcanberra-dev librsvg2-bin)
run_pkgs=(libcanberra-pulse sound-theme-freedesktop fonts-ipafont-gothic fonts-noto-cjk xvfb xauth openbox
  x11-xserver-utils pulseaudio)
test_pkgs=(x11-utils xdotool xclip xterm trash-cli desktop-file-utils libglib2.0-bin pulseaudio-utils
  pngcheck libjpeg-turbo-progs sox lame inotify-tools e2fsprogs)
bench_pkgs=(scrot maim imagemagick inotify-tools xrestop)
# Making the Debian package and checking it (the package test does both).
package_pkgs=(dpkg-dev file binutils man-db lintian appstream desktop-file-utils)
# libFuzzer and the sanitizer runtimes come with clang.
fuzz_pkgs=(clang libclang-rt-dev)

want=("${build_pkgs[@]}" "${run_pkgs[@]}")
case "${1:-run}" in
  test) want+=("${test_pkgs[@]}" "${package_pkgs[@]}") ;;
  bench) want+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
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
