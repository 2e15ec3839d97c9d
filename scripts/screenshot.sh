#!/usr/bin/env bash
# Retakes the screenshots in docs/ from the running tool: the try build (scripts/try.sh) against
# the stand-in, on a virtual display, driven by xdotool as a user would. screenshot.png: paste the
# sample cookie, press 确认, open 学习区 and tick three rows. batch-progress.png: 取消全选, tick
# three fully shown rows, 一键取关 and 是: the progress dialog while the second unfollow is under
# way (the stand-in answers each unfollow late). batch-stopped.png: Escape stops the batch; its
# notice, moved below the window (there is no window manager), and the two done rows marked.
# batch-unknown.png: the third row and one more, 一键取关 and 是, Escape just after the second
# request went out: the stand-in answers it after the stop's second has passed, so its outcome is
# unknown; the notice and the row in italics, still ticked.
# browser-menu.png and browser-chooser.png: a fresh window whose user has two fake browser profiles
# with logins to the stand-in (tavo-fake-profiles: Firefox's with the sample's, a Chromium profile
# 工作 with another account's); the cookie field's context menu with 从浏览器读取 cookie
# highlighted, then the chooser that entry opens.
# Positions are the window's fixed widget geometry; the cookie is the stand-in's fake sample.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-try"
port=18443
display=:99

apt-get install -y --no-install-recommends xvfb xdotool imagemagick >/dev/null
[ -x "$build/app/tavo-unfollow" ] || { echo "screenshot: run scripts/try.sh once first to build $build" >&2; exit 1; }
cmake --build "$build" --target tavo-fake-profiles >/dev/null

pids=()
browsers=$(mktemp -d)
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  rm -rf "$browsers"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 800x500x24 >/dev/null 2>&1 & pids+=($!)
unfollow_delay_ms=1500
"$build/standin/tavo-standin" --port "$port" --cert-dir "$build/certs" --unfollow-delay "$unfollow_delay_ms" \
  >"$build/standin.log" 2>&1 & pids+=($!)
sleep 1
export DISPLAY=$display
"$build/app/tavo-unfollow" & tool=$!
pids+=($tool)
sleep 2

cookie=$(sed -n '/Sample cookie/{n;s/^ *//;p}' "$build/standin.log")
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.3}"; }
click 250 310
xdotool type --delay 2 "$cookie"
click 485 310 1       # 确认
click 60 135          # the group 学习区
click 180 51 1        # 获取 =>
for y in 80 140 200; do click 238 "$y" 0.2; done
import -window root -crop 537x340+0+0 "$root/docs/screenshot.png"
echo "Wrote $root/docs/screenshot.png"

click 485 227         # 取消全选
for y in 170 200 230; do click 238 "$y" 0.2; done
click 485 265 1       # 一键取关
xdotool key alt+y     # 是 (the question's default is 否)
sleep 2.2             # the first unfollow answered, the second under way
import -window root -crop 537x340+0+0 "$root/docs/batch-progress.png"
echo "Wrote $root/docs/batch-progress.png"
xdotool key Escape    # stop: the second finishes, the rest are not sent
sleep 2
xdotool search --name '^提示$' windowmove 0 350
sleep 0.5
import -window root -crop 537x460+0+0 "$root/docs/batch-stopped.png"
echo "Wrote $root/docs/batch-stopped.png"

xdotool key Return    # close the notice
sleep 0.5
click 238 260 0.2     # a fourth row, beside the third still ticked
click 485 265 1       # 一键取关
xdotool key alt+y     # 是
sleep 1.75            # the first answered, the second just sent
xdotool key Escape    # stop: the second is given up a second later, before its answer comes
sleep 1.8
xdotool search --name '^提示$' windowmove 0 345
sleep 0.5
import -window root -crop 600x500+0+0 "$root/docs/batch-unknown.png"
echo "Wrote $root/docs/batch-unknown.png"

kill "$tool"
mkdir -p "$browsers/home" "$browsers/run"
chmod 700 "$browsers/run"
"$build/tests/tavo-fake-profiles" "$browsers/home" 127.0.0.1
HOME="$browsers/home" XDG_RUNTIME_DIR="$browsers/run" "$build/app/tavo-unfollow" & pids+=($!)
sleep 2
xdotool mousemove 250 310 click 3   # the cookie field's context menu
sleep 0.7
xdotool key Up                      # its last entry highlighted
sleep 0.4
import -window root -crop 537x340+0+0 "$root/docs/browser-menu.png"
echo "Wrote $root/docs/browser-menu.png"
xdotool key Return                  # 从浏览器读取 cookie: two logins, so the chooser
sleep 1.5
import -window root -crop 537x340+0+0 "$root/docs/browser-chooser.png"
echo "Wrote $root/docs/browser-chooser.png"
