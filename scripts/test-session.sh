#!/usr/bin/env bash
# Runs a command inside a private desktop session: Xvfb split into two monitors
# (1920x1080 left, 1280x1024 right), openbox as window manager, a private
# PulseAudio server with a null sink, and temporary HOME / XDG folders.
# The user's own display, home and settings are never touched.
# Usage: test-session.sh COMMAND [ARG ...]
# FOTOMARU_SESSION_SCREEN=WIDTHxHEIGHT makes one monitor of that size instead.
set -euo pipefail

session=$(mktemp -d "${TMPDIR:-/tmp}/fotomaru-session.XXXXXX")
pids=()
cleanup() {
  local rc=$?
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill -TERM "${pids[$i]}" 2>/dev/null || true; done
  for ((i=${#pids[@]}-1; i>=0; i--)); do
    for _ in $(seq 50); do kill -0 "${pids[$i]}" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "${pids[$i]}" 2>/dev/null || true
  done
  rm -rf "$session"
  exit $rc
}
trap cleanup EXIT INT TERM

export HOME="$session/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$session/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

# X server: one wide screen, the display number chosen by the server itself.
exec 3<> <(:)
screen="${FOTOMARU_SESSION_SCREEN:-}"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${screen:-3200x1080}x24" >"$session/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 100); do
  read -r -t 0.1 display <&3 || true
  [ -n "$display" ] && break
done
exec 3<&-
[ -n "$display" ] || { echo "Xvfb did not start:"; cat "$session/xvfb.log"; exit 1; }
export DISPLAY=":$display"

# Two side-by-side monitors, made before the window manager starts.
if [ -z "$screen" ]; then
  xrandr --setmonitor LEFT 1920/508x1080/286+0+0 screen >/dev/null
  xrandr --setmonitor RIGHT 1280/339x1024/271+1920+0 none >/dev/null
fi

# openbox, without its own Print and Alt+Print bindings (those keys are ours to grab).
mkdir -p "$XDG_CONFIG_HOME/openbox"
sed -e '/<keybind key="A-Print">/,/<\/keybind>/d' -e '/<keybind key="Print">/,/<\/keybind>/d' \
  /etc/xdg/openbox/rc.xml >"$XDG_CONFIG_HOME/openbox/rc.xml"
openbox --config-file "$XDG_CONFIG_HOME/openbox/rc.xml" >"$session/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# Audio: a private PulseAudio server with a null sink whose monitor tests can record.
if command -v pulseaudio >/dev/null; then
  mkdir -p "$session/pulse"
  pulseaudio --daemonize=no --use-pid-file=no --system=false -n --exit-idle-time=-1 \
    --load="module-native-protocol-unix socket=$session/pulse/native auth-anonymous=1" \
    --load="module-null-sink sink_name=ci_sink rate=48000 channels=2 norewinds=1" \
    >"$session/pulse.log" 2>&1 &
  pids+=($!)
  export PULSE_SERVER="unix:$session/pulse/native"
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink ci_sink >/dev/null 2>&1 || echo "warning: the audio server did not start" >&2
fi
export FOTOMARU_TEST_SESSION="$session"

set +e
"$@"
