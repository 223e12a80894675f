#!/usr/bin/env bash
# Runs a command inside a private headless Wayland desktop: sway (headless,
# software rendering, one 1920x1080 output HEADLESS-1, XWayland), PipeWire with
# WirePlumber, and xdg-desktop-portal on a private D-Bus session bus, with
# temporary HOME and XDG folders. The user's own display, bus and settings are
# never touched.
#
# sway refuses to run as root: run as root, the session runs as an unprivileged
# user made for it (FOTOMARU_RIG_USER, default fotomaru-rig); everything the
# command reads must then be readable by that user (scripts/wayland-tests.sh
# stages the test programs for that).
#
# Usage: wayland-session.sh [--standin-portal] COMMAND [ARG ...]
#   default          the portal uses its wlroots backend (xdg-desktop-portal-wlr),
#                    set up so that no chooser opens
#   --standin-portal the portal front end uses scripts/portal-standin.py as its
#                    only backend: ScreenCast (PipeWire streams of known
#                    pictures), GlobalShortcuts (activations sent by tests),
#                    Screenshot; it stands in for a desktop such as KDE or GNOME
# FOTOMARU_RIG_LOGS=DIR keeps the session's logs (sway, PipeWire, the stand-in) there.
# FOTOMARU_STANDIN_PRODUCER=FILE the stand-in's monitor stream program (the
#                    build's standin_producer; scripts/wayland-tests.sh names it).
# Exits with the command's status, or 2 (with the reason) when the session
# cannot be started here.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
standin=0
if [ "${1:-}" = --standin-portal ]; then standin=1; shift; fi
[ $# -gt 0 ] || { echo "usage: $0 [--standin-portal] COMMAND [ARG ...]" >&2; exit 2; }

fail() { echo "wayland-session: $*" >&2; exit 2; }

# ---------------------------------------------------------------------------
# Inside: runs as the session's user, within its private D-Bus session.
# ---------------------------------------------------------------------------
if [ "${FOTOMARU_RIG_INSIDE:-}" = 1 ]; then
  # shellcheck source=rig-common.sh
  . "$FOTOMARU_RIG_DIR/rig-common.sh"
  rig_track_processes
  logs="$FOTOMARU_RIG_DIR/logs"

  # sway reports its variables through a start-up command of its own.
  mkdir -p "$XDG_CONFIG_HOME/sway"
  cat >"$XDG_RUNTIME_DIR/report-env.sh" <<EOF
printf 'WAYLAND_DISPLAY=%s\nDISPLAY=%s\nSWAYSOCK=%s\n' "\$WAYLAND_DISPLAY" "\$DISPLAY" "\$SWAYSOCK" \
  >"$XDG_RUNTIME_DIR/session.env.part" && mv "$XDG_RUNTIME_DIR/session.env.part" "$XDG_RUNTIME_DIR/session.env"
EOF
  cat >"$XDG_CONFIG_HOME/sway/config" <<EOF
xwayland enable
output HEADLESS-1 mode 1920x1080 position 0 0 bg #000000 solid_color
default_border none
focus_follows_mouse no
exec sh $XDG_RUNTIME_DIR/report-env.sh
EOF
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$XDG_CONFIG_HOME/sway/config" >"$logs/sway.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 150); do
    [ -f "$XDG_RUNTIME_DIR/session.env" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || break
    sleep 0.1
  done
  [ -f "$XDG_RUNTIME_DIR/session.env" ] || { rig_show_log sway.log >&2; fail "sway did not start"; }
  set -a
  # shellcheck disable=SC1091
  . "$XDG_RUNTIME_DIR/session.env"
  set +a
  [ -n "$WAYLAND_DISPLAY" ] && [ -n "$DISPLAY" ] || fail "sway started without WAYLAND_DISPLAY or XWayland"

  rig_start_pipewire

  export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
  if [ "$standin" = 1 ]; then
    # The front end loads only the stand-in's portal description.
    export XDG_DESKTOP_PORTAL_DIR="$XDG_RUNTIME_DIR/portals"
    mkdir -p "$XDG_DESKTOP_PORTAL_DIR"
    cat >"$XDG_DESKTOP_PORTAL_DIR/fotomaru-standin.portal" <<EOF
[portal]
DBusName=org.freedesktop.impl.portal.desktop.fotomarustandin
Interfaces=org.freedesktop.impl.portal.ScreenCast;org.freedesktop.impl.portal.GlobalShortcuts;org.freedesktop.impl.portal.Screenshot;org.freedesktop.impl.portal.Access;
UseIn=sway
EOF
    /usr/bin/python3 "$FOTOMARU_RIG_DIR/portal-standin.py" >"$logs/standin.log" 2>&1 &
    pids+=($!)
    owned=""
    for _ in $(seq 100); do
      owned=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.NameHasOwner org.freedesktop.impl.portal.desktop.fotomarustandin 2>/dev/null || true)
      [[ "$owned" == *true* ]] && break
      sleep 0.1
    done
    [[ "$owned" == *true* ]] || { rig_show_log standin.log >&2; fail "the stand-in portal backend did not start"; }
  else
    mkdir -p "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr"
    printf '[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n' \
      >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config"
  fi
  # D-Bus starts the portal and its backends with these variables, not ours.
  dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY SWAYSOCK XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP \
    XDG_SESSION_TYPE HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME \
    ${XDG_DESKTOP_PORTAL_DIR:+XDG_DESKTOP_PORTAL_DIR} FOTOMARU_RIG_ID FOTOMARU_RIG_DIR
  # Start the portal now, so that a failure shows here rather than in a test.
  if ! gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
    -m org.freedesktop.DBus.Properties.Get org.freedesktop.portal.ScreenCast version >/dev/null 2>"$logs/portal.log"; then
    rig_show_log portal.log >&2
    [ "$standin" = 1 ] && rig_show_log standin.log >&2
    fail "xdg-desktop-portal does not answer"
  fi

  set +e
  "$@"
  exit $?
fi

# ---------------------------------------------------------------------------
# Outside: makes the folders and the user, starts the private bus, and ends
# whatever the session left running.
# ---------------------------------------------------------------------------
for tool in sway pipewire wireplumber dbus-run-session dbus-update-activation-environment gdbus \
  /usr/libexec/xdg-desktop-portal; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh wayland installs it)"
done

# shellcheck source=rig-common.sh
. "$here/rig-common.sh"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  owner="${FOTOMARU_RIG_USER:-fotomaru-rig}"
  rig_ensure_user "$owner"
  run_as=(runuser -u "$owner" --)
else
  owner="$(id -un)"
fi

rig_make wayland "$owner"
cp "$here/wayland-session.sh" "$here/portal-standin.py" "$rig/"
chmod 755 "$rig/wayland-session.sh" "$rig/portal-standin.py"
if [ "$standin" = 1 ]; then
  [ -x "${FOTOMARU_STANDIN_PRODUCER:-}" ] ||
    fail "the stand-in needs FOTOMARU_STANDIN_PRODUCER, the build's standin_producer"
  install -m 755 "$FOTOMARU_STANDIN_PRODUCER" "$rig/standin_producer"
fi

set +e
"${run_as[@]}" env -i "${rig_env[@]}" dbus-run-session -- bash "$rig/wayland-session.sh" $([ "$standin" = 1 ] && echo --standin-portal) "$@"
exit $?
