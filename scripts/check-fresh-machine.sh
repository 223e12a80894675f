#!/usr/bin/env bash
# Runs one of the README's two commands as a new user would: on a pristine
# Debian 12 system (a minimal root made by mmdebstrap, nothing installed by
# hand) with a clean clone of the committed HEAD, and prints its exit code and
# how long it took.
#
# Usage, as root:  scripts/check-fresh-machine.sh test   (scripts/test.sh: every test)
#                  scripts/check-fresh-machine.sh run    (scripts/run.sh: builds and
#                     starts Fotomaru on a private display; passes once its window shows)
#
# The root is made from this machine's own Debian package sources and kept as
# a tarball in /var/tmp (remade after 7 days, or with FRESH_ROOT=1); each check
# unpacks it anew into a folder of its own and removes it afterwards.
# Uncommitted changes are not part of the check: commit first.
# FRESH_CCACHE=DIR lends the check a compiler cache of its own (e.g.
# /var/tmp/fotomaru-fresh-ccache), so that a repeated check does not compile
# everything again; the host's own cache does not serve (ccache tells compilers
# apart by their files' times). The root still gets only the packages the
# command installs, and CMake still configures from nothing.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "run as root (it makes a chroot)" >&2; exit 2; }
what=${1:-test}
case "$what" in test|run) ;; *) echo "usage: $0 test|run" >&2; exit 2 ;; esac
project=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
cache=${FRESH_ROOT_CACHE:-/var/tmp/fotomaru-fresh-bookworm.tar}

command -v mmdebstrap >/dev/null || {
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
}
if [ -n "${FRESH_ROOT:-}" ] || [ ! -s "$cache" ] || [ -n "$(find "$cache" -mtime +7)" ]; then
  echo "making a pristine Debian 12 root (about a minute)"
  sources=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$f" ] && grep -qi debian "$f" && sources+=("$f")
  done
  [ ${#sources[@]} -gt 0 ] || { echo "no Debian package sources in /etc/apt" >&2; exit 2; }
  mmdebstrap --variant=apt --format=tar --quiet bookworm "$cache.new" "${sources[@]}"
  mv "$cache.new" "$cache"
fi

root=$(mktemp -d /var/tmp/fotomaru-fresh.XXXXXX)
mounted=()
cleanup() {
  for ((i=${#mounted[@]}-1; i>=0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  # The root is removed only once nothing is mounted inside it any more.
  if grep -q " $root/" /proc/mounts; then echo "left $root (still mounted)"; else rm -rf "$root"; fi
}
trap cleanup EXIT
mount_in() { mount "$@" && mounted+=("${@: -1}"); }
# The root is a mount point of its own, as a real system's is: a private mount
# namespace inside it (the KDE test session makes one) needs that.
mount_in --bind "$root" "$root"
tar -C "$root" -xf "$cache"
git clone -q --no-local "$project" "$root/src"
git -C "$root/src" checkout -q "$(git -C "$project" rev-parse HEAD)"
mount_in -t proc proc "$root/proc"
mount_in --rbind /sys "$root/sys"
mount_in --bind /dev "$root/dev"
mount_in --bind /dev/pts "$root/dev/pts"
mount_in -t tmpfs tmpfs "$root/dev/shm"
mount_in -t tmpfs tmpfs "$root/tmp"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cache_env=()
if [ -n "${FRESH_CCACHE:-}" ]; then
  mkdir -p "$root/var/cache/ccache"
  mount_in --bind "$FRESH_CCACHE" "$root/var/cache/ccache"
  cache_env=(CCACHE_DIR=/var/cache/ccache)
fi

# The run command does not end by itself: it passes once the main window
# (X class "TForm1") is mapped on the private display it made, and is then
# ended by its process id. xprop comes with what the run command installs.
run_check='
scripts/run.sh & run=$!
deadline=$((SECONDS + 3600))
while kill -0 $run 2>/dev/null && [ $SECONDS -lt $deadline ]; do
  for sock in /tmp/.X11-unix/X*; do
    [ -S "$sock" ] || continue
    display=":${sock##*/X}"
    for id in $(DISPLAY=$display xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o "0x[0-9a-f]*"); do
      if DISPLAY=$display xprop -id "$id" WM_CLASS 2>/dev/null | grep -q "\"TForm1\"" &&
         DISPLAY=$display xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then
        echo "the main window shows on $display"
        # Closed as the user would; the session script then ends its X server.
        kill -TERM "$(DISPLAY=$display xprop -id "$id" _NET_WM_PID | grep -o "[0-9]*$")"
        wait $run
        exit 0
      fi
    done
  done
  sleep 1
done
echo "the main window never showed"
kill -TERM $run 2>/dev/null
exit 1'

start=$(date +%s)
set +e
if [ "$what" = test ]; then
  command=(scripts/test.sh)
else
  command=(bash -c "$run_check")
fi
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 CI=true "${cache_env[@]}" /bin/bash -c 'cd /src && exec "$@"' bash "${command[@]}"
rc=$?
set -e
echo "fresh Debian 12: scripts/$what.sh exited $rc after $(( $(date +%s) - start )) s"
exit $rc
