#!/usr/bin/env bash
# Starts the desktop program under Xvfb, waits for its frame window, dumps it
# and converts the dump to PNG; fails when the window never appears or draws
# (almost) nothing.   screenshot.sh TAVOLIN XWD_TO_PNG OUT.png
set -euo pipefail
tavolin="$1" convert="$2" out="$3"
for tool in xvfb-run xwd xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/setup installs it)"
    exit 77
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/shot" <<INNER
#!/usr/bin/env bash
set -u
cd "$work"
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$tavolin" & pid=\$!
id=""
for _ in \$(seq 100); do
  id=\$(xwininfo -root -tree | awk '/"Tavolin": \("tavolin"/ {print \$1; exit}')
  [ -n "\$id" ] && break
  sleep 0.1
done
status=1
if [ -n "\$id" ]; then
  sleep 1  # the first paint
  xwd -silent -id "\$id" >"$work/shot.xwd" && status=0
fi
kill \$pid 2>/dev/null
wait \$pid 2>/dev/null
exit \$status
INNER
chmod +x "$work/shot"
if ! xvfb-run -a -s "-screen 0 1024x768x24" "$work/shot"; then
  echo "the frame window did not appear"
  exit 1
fi
"$convert" "$work/shot.xwd" "$out" 64
