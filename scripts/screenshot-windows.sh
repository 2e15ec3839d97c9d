#!/usr/bin/env bash
# Takes the Windows program's screenshots under Wine (docs/windows-*.png), against the stand-in
# with its sample data, on a virtual display, driven by xdotool as a user would:
# windows-groups.png: the sample cookie pasted and 确认 pressed; windows-page.png: 学习区 opened
# and three rows ticked; windows-progress.png: 一键取关 and 是, the progress dialog while the
# second unfollow is under way (the stand-in answers each one late).
#
#   bash scripts/screenshot-windows.sh [CACHE_DIR]
#
# The program is built as scripts/build-windows.sh builds it, but pointed at the stand-in
# (localhost, since Schannel matches certificates by name) and trusting its test authority; the
# stand-in is the Linux one of the try build (scripts/try.sh), which runs beside Wine and writes
# localhost in the avatars' addresses too.
set -euo pipefail
source "$(dirname "$0")/windows-toolchain.sh"

toolchain_setup "${1:-}" xdotool imagemagick
program_stages

port=18443
try=$root/build-try
# A Linux build: pkg-config must see the build machine's libraries here, not the cross-built ones.
linux_side() { env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH -u TAVO_WINDOWS_PREFIX "$@"; }
linux_side cmake -S "$root" -B "$try" -DTAVO_API_BASE="https://127.0.0.1:$port" \
  -DTAVO_PROFILE_BASE=https://space.tavo.com -DTAVO_CA_BUNDLE="$try/certs/ca.pem" >/dev/null
linux_side cmake --build "$try" -j"$jobs" --target tavo-standin

build=build-windows-screenshot
build_program "$build" -DTAVO_API_BASE="https://localhost:$port" \
  -DTAVO_CA_BUNDLE="Z:$try/certs/ca.pem"

# Frames left to a window manager, of which there is none: the pictures show the client area, as
# a desktop would, and the clicks count from its corner.
start_wine 95 800x500 Y
unfollow_delay_ms=1500
"$try/standin/tavo-standin" --port "$port" --cert-dir "$try/certs" --unfollow-delay "$unfollow_delay_ms" \
  --url-host localhost >"$build/standin.log" 2>&1 &
sleep 1
wine "$build/tavo-unfollow.exe" &
window=$(xdotool search --sync --onlyvisible --name 'Tavo批量取关' | head -n 1)
sleep 2
# No window manager: the window is where Wine put it, and its client area starts there.
xdotool windowmove --sync "$window" 0 0 || true
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT

click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep "${3:-0.3}"; }
shot() {
  import -window root -crop "$1+$X+$Y" "$root/docs/$2"
  echo "Wrote $root/docs/$2"
}

cookie=$(sed -n '/Sample cookie/{n;s/^ *//;p}' "$build/standin.log")
click 250 310
xdotool type --delay 5 "$cookie"
click 485 310 2       # 确认
shot 537x340 windows-groups.png
click 60 72           # the first group, whatever the row height
xdotool key Down Down Down  # 学习区, the fourth
click 180 51 2        # 获取 =>
for y in 80 140 200; do click 238 "$y" 0.6; done
xdotool mousemove $((X + 300)) $((Y + 330))  # off the rows, so the last tick is drawn unhovered
sleep 2
shot 537x340 windows-page.png

click 485 265 1       # 一键取关
xdotool key alt+y     # 是 (the question's default is 否)
# The first unfollow answered, the second under way: later than on Linux, since the batch's first
# TLS handshake is slow under Wine.
sleep 5
shot 537x340 windows-progress.png
