#!/usr/bin/env bash
# The window in the accessibility tree (AT-SPI) on a virtual display, on a session bus of its own:
# starts Xvfb and the accessibility bus, then AccessibilityTree.py checks what a screen reader
# would find. Usage: AccessibilityTree.sh PATH_TO_TESSEL. Exits 77 (skipped) when a tool is missing.
set -euo pipefail

program=${1:?usage: AccessibilityTree.sh PATH_TO_TESSEL}
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

skip() {
    echo "SKIP: $*"
    exit 77
}
for tool in Xvfb dbus-run-session; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (./scripts/test installs it)"
done
[ -x "$launcher" ] || skip "at-spi2-core is not installed (./scripts/test installs it)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed (./scripts/test installs it)"

if [ -z "${TESSEL_A11Y_BUS:-}" ]; then
    # Again, inside a session bus of its own: the user's (or none) must not be used.
    TESSEL_A11Y_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-a11y.XXXXXX")
# Settings of its own: the user's remembered choices must not steer it.
export XDG_CONFIG_HOME="$work/config"
pids=()
stop() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT

: >"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
end=$((SECONDS + 15))
until [ -s "$work/display" ]; do
    kill -0 "${pids[0]}" 2>/dev/null || skip "Xvfb could not start: $(tail -n 1 "$work/xvfb.log")"
    [ "$SECONDS" -lt "$end" ] || skip "Xvfb gave no display within 15s"
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"
# The real X display, whatever platform the other tests of the run asked for.
export QT_QPA_PLATFORM=xcb
"$launcher" --launch-immediately 2>"$work/bus.log" &
pids+=($!)
mkdir -p "$work/files"
/usr/bin/python3 "$here/AccessibilityTree.py" "$program" "$work/files"
