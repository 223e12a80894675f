#!/usr/bin/env bash
# Runs a command inside a private headless KDE Plasma session: KWin
# (kwin_wayland --virtual, one 1920x1080 output, XWayland), kglobalaccel and
# KDE's portal backend (both started by D-Bus when first called), PipeWire
# with WirePlumber, on a private D-Bus session bus and a private system bus,
# with temporary HOME and XDG folders. The user's own display, buses and
# settings are never touched.
#
# Run as root (others go through sudo): the session runs as an unprivileged
# user (FOTOMARU_RIG_USER, default fotomaru-rig) in a private mount namespace,
# where /run/dbus is a folder of its own (KWin and kglobalaccel look for a
# system bus there).
#
# Usage: kde-session.sh [--kwin-checks] [--installed DEB] COMMAND [ARG ...]
#   default          KWin lets any program use its screenshot interface
#                    (KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1), so that a test
#                    can take KWin's own picture with a plain D-Bus call
#   --kwin-checks    KWin keeps its permission check, as on a real desktop:
#                    only a program whose installed menu entry names
#                    org.kde.KWin.ScreenShot2 gets pictures
#   --installed DEB  the package's files appear at their installed places
#                    (/usr/bin/fotomaru, its menu entry in
#                    /usr/share/applications) inside the session only, as
#                    after installing it, without installing anything
# The session exports FOTOMARU_KDE_KWIN_CHECKS=1 with --kwin-checks.
# FOTOMARU_RIG_LOGS=DIR keeps the session's logs (KWin, PipeWire) there;
# FOTOMARU_RIG_TRACE=1 traces the session's start (bash -x).
# Exits with the command's status, or 2 (with the reason) when the session
# cannot be started here.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
checks=0
package=""
while [ $# -gt 0 ]; do
  case "$1" in
    --kwin-checks) checks=1; shift ;;
    --installed) package=$(realpath "$2"); shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--kwin-checks] [--installed DEB] COMMAND [ARG ...]" >&2; exit 2; }

fail() { echo "kde-session: $*" >&2; exit 2; }

# ---------------------------------------------------------------------------
# Inside: runs as the session's user, within its private D-Bus session bus.
# ---------------------------------------------------------------------------
if [ "${FOTOMARU_RIG_INSIDE:-}" = 1 ]; then
  # shellcheck source=rig-common.sh
  . "$FOTOMARU_RIG_DIR/rig-common.sh"
  rig_track_processes
  logs="$FOTOMARU_RIG_DIR/logs"

  # A system bus of the session's own, on the private /run/dbus.
  cat >"$XDG_RUNTIME_DIR/system-bus.conf" <<EOF
<busconfig><type>system</type><listen>unix:path=/run/dbus/system_bus_socket</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy></busconfig>
EOF
  dbus-daemon --config-file="$XDG_RUNTIME_DIR/system-bus.conf" --nofork --nopidfile >"$logs/system-bus.log" 2>&1 &
  pids+=($!)

  rig_start_pipewire

  export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE XDG_SESSION_TYPE=wayland KDE_FULL_SESSION=true \
    KDE_SESSION_VERSION=5
  # The copy of kwin_wayland made outside (the installed one carries a file
  # capability that an unprivileged user cannot take on here).
  # KWIN_WAYLAND_NO_PERMISSION_CHECKS lets a test press keys through KWin's
  # fake-input protocol; it has nothing to do with the screenshot interface.
  if [ "$checks" = 1 ]; then
    export FOTOMARU_KDE_KWIN_CHECKS=1
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$FOTOMARU_RIG_DIR/kwin_wayland" --virtual --no-lockscreen --xwayland \
      --width 1920 --height 1080 --socket wayland-0 >"$logs/kwin.log" 2>&1 &
  else
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$FOTOMARU_RIG_DIR/kwin_wayland" \
      --virtual --no-lockscreen --xwayland --width 1920 --height 1080 --socket wayland-0 >"$logs/kwin.log" 2>&1 &
  fi
  kwin=$!
  pids+=($kwin)
  xwayland=""
  for _ in $(seq 300); do
    xwayland=$(pgrep -P "$kwin" -a -x Xwayland || true)
    [ -n "$xwayland" ] && [ -S "$XDG_RUNTIME_DIR/wayland-0" ] && break
    kill -0 "$kwin" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$xwayland" ] || { rig_show_log kwin.log >&2; fail "KWin did not start with XWayland"; }
  DISPLAY=$(grep -o ' :[0-9]*' <<<"$xwayland" | head -n 1 | tr -d ' ')
  XAUTHORITY=$(grep -o -- '-auth [^ ]*' <<<"$xwayland" | cut -d' ' -f2 || true)
  [ -n "$XAUTHORITY" ] && export XAUTHORITY || unset XAUTHORITY
  export DISPLAY WAYLAND_DISPLAY=wayland-0
  # XWayland takes its first clients once it has said it is ready.
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
  xdpyinfo >/dev/null 2>&1 || { rig_show_log kwin.log >&2; fail "XWayland does not answer"; }

  # D-Bus starts the portal and its KDE backend and kglobalaccel with these
  # variables, not ours; KDE's programs run on Wayland.
  QT_QPA_PLATFORM=wayland dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY ${XAUTHORITY:+XAUTHORITY} XDG_RUNTIME_DIR \
    XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE KDE_FULL_SESSION KDE_SESSION_VERSION HOME \
    XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME QT_QPA_PLATFORM FOTOMARU_RIG_ID FOTOMARU_RIG_DIR
  # KWin's screenshot interface answers once KWin is up.
  for _ in $(seq 100); do
    gdbus introspect --session -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 2>/dev/null | grep -q CaptureWorkspace &&
      break
    sleep 0.2
  done
  gdbus introspect --session -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 2>/dev/null | grep -q CaptureWorkspace ||
    { rig_show_log kwin.log >&2; fail "KWin offers no org.kde.KWin.ScreenShot2"; }

  set +e
  "$@"
  exit $?
fi

# ---------------------------------------------------------------------------
# Outside: makes the folders and the user, the private mount namespace and
# bus, and ends whatever the session left running.
# ---------------------------------------------------------------------------
# The private /run/dbus and the package's files need a mount namespace of
# our own: as another user, through sudo (as the package installs go).
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || fail "run as root (the session needs a mount namespace of its own)"
  exec sudo --preserve-env=FOTOMARU_RIG_LOGS,FOTOMARU_RIG_USER,FOTOMARU_RIG_TRACE "$0" \
    $([ "$checks" = 1 ] && echo --kwin-checks) ${package:+--installed "$package"} "$@"
fi
for tool in kwin_wayland kglobalaccel5 pipewire wireplumber dbus-daemon dbus-run-session \
  dbus-update-activation-environment gdbus xdpyinfo xterm unshare runuser /usr/libexec/xdg-desktop-portal; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh kde installs it)"
done
compgen -G "/usr/lib/*/libexec/xdg-desktop-portal-kde" >/dev/null ||
  fail "KDE's portal backend is missing (scripts/install-deps.sh kde installs it)"
[ -z "$package" ] || command -v dpkg-deb >/dev/null || fail "dpkg-deb is missing"
[ -z "$package" ] || [ -f "$package" ] || fail "no package at $package"

# shellcheck source=rig-common.sh
. "$here/rig-common.sh"
rig_user="${FOTOMARU_RIG_USER:-fotomaru-rig}"
rig_ensure_user "$rig_user"

rig_make kde "$rig_user"
cp "$here/kde-session.sh" "$rig/"
# A plain copy: without the file capability of the installed one.
cp /usr/bin/kwin_wayland "$rig/kwin_wayland"
chmod 755 "$rig/kde-session.sh" "$rig/kwin_wayland"

# The installed package, seen only in the namespace: its /usr/bin and
# /usr/share/applications laid over the machine's, read-only.
overlay=""
if [ -n "$package" ]; then
  mkdir -p "$rig/package"
  dpkg-deb -x "$package" "$rig/package"
  overlay="mount -t overlay overlay -o lowerdir=$rig/package/usr/bin:/usr/bin /usr/bin &&
    mount -t overlay overlay -o lowerdir=$rig/package/usr/share/applications:/usr/share/applications \
      /usr/share/applications &&"
fi

args=()
[ "$checks" = 1 ] && args+=(--kwin-checks)
# The private /run/dbus is mounted over this folder (a fresh system without a
# running system bus may not have it).
mkdir -p /run/dbus
set +e
unshare --mount --propagation private sh -c "
  mount -t tmpfs -o mode=755,uid=$(id -u "$rig_user") none /run/dbus && $overlay
  exec \"\$@\"" sh runuser -u "$rig_user" -- env -i "${rig_env[@]}" \
  dbus-run-session -- bash ${FOTOMARU_RIG_TRACE:+-x} "$rig/kde-session.sh" "${args[@]}" "$@"
exit $?
