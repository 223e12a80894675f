#!/usr/bin/env bash
# Takes pictures of the real main window in colour themes, for the README.
# Usage: scripts/screenshot-themes.sh [OUTPUT_FOLDER [THEME ...]]
# Defaults: the folder docs/ and the themes "Windows" and "Carbon". Each
# picture is <folder>/theme-<name>.png, e.g. docs/theme-windows10-dark.png.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
shift || true
themes=("$@")
[ ${#themes[@]} -gt 0 ] || themes=("Windows" "Carbon")
mkdir -p "$out"
for theme in "${themes[@]}"; do
  name=$(printf '%s' "$theme" | tr '[:upper:]' '[:lower:]' | tr -cs 'a-z0-9' '-' | sed 's/-$//')
  scripts/screenshot.sh "$out/theme-$name.png" "sThemeName=$theme"
done
