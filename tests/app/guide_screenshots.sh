#!/usr/bin/env bash
# Draws the guide's pictures under Xvfb into a folder and checks that every
# picture the guide names was drawn and holds a window (not an empty image).
#   guide_screenshots.sh GUIDE_SCREENSHOTS SOURCE_DIR OUT_DIR [WORK_DIR]
# (WORK_DIR: where the example job runs; by default a neutral temporary folder.)
set -euo pipefail
program="$1" source="$2" out="$3" work="${4:-}"
if ! command -v xvfb-run >/dev/null; then
  echo "SKIP: xvfb-run is missing (scripts/setup installs it)"
  exit 77
fi
rm -rf "$out" && mkdir -p "$out"
config="$(mktemp -d)"
trap 'rm -rf "$config"' EXIT
XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$source" "$out" ${work:+"$work"} >/dev/null
status=0
for picture in $(grep -o '(guide/[A-Za-z0-9_.-]*\.png)' "$source/docs/guide.md" | tr -d '()' | sort -u); do
  file="$out/${picture#guide/}"
  if [ ! -s "$file" ] || [ "$(stat -c %s "$file")" -lt 10000 ]; then
    echo "the guide's picture $picture was not drawn (or is nearly empty)"
    status=1
  fi
done
exit $status
