#!/usr/bin/env bash
# Takes the Qt 5 and the Qt 6 window side by side on one virtual display, each with the sample
# cookie pasted, 确认 pressed, 学习区 opened and every row ticked (全选), against the stand-in:
# docs/qt5-qt6.png with Xft.dpi set to 96, as a desktop sets it, and docs/qt5-qt6-unconfigured.png
# without it. The display claims 110 dots per inch, which only Qt 5 reads when Xft.dpi is unset.
# Needs both try builds: run scripts/try.sh and scripts/try.sh 6 once first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
builds=("$root/build-try" "$root/build-try-qt6")
qt_packages=(libqt5core5a libqt6core6)  # whose versions label the two halves
port=18443
display=:98
screen_dpi=110
gap=20  # between the two windows
width=537
height=340
label_font=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf

apt-get install -y --no-install-recommends xvfb xdotool imagemagick x11-xserver-utils >/dev/null
for build in "${builds[@]}"; do
  [ -x "$build/app/tavo-unfollow" ] || { echo "screenshot-qt: build $build first (scripts/try.sh)" >&2; exit 1; }
done

pids=()
# The windows before the display, which they would otherwise see die.
cleanup() {
  kill "${pids[@]:1}" 2>/dev/null || true
  sleep 0.5
  kill "${pids[0]}" 2>/dev/null || true
}
trap cleanup EXIT
scratch=$(mktemp -d)

Xvfb "$display" -screen 0 $((2 * width + gap))x400x24 -dpi "$screen_dpi" -noreset >/dev/null 2>&1 & pids+=($!)
sleep 1
export DISPLAY=$display

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.3}"; }

# Starts the window of one build at x offset $2 and brings it to the opened, ticked group. Each
# build trusts only its own test authority, so each gets a stand-in made from its own certificates;
# the window is done talking once the rows are ticked.
show_window() {
  local build=$1 x=$2 standin window cookie
  "$build/standin/tavo-standin" --port "$port" --cert-dir "$build/certs" >"$scratch/standin.log" 2>&1 &
  standin=$!
  sleep 1
  "$build/app/tavo-unfollow" & pids+=($!)
  window=$(xdotool search --sync --onlyvisible --pid "$!" | head -n1)
  xdotool windowmove "$window" "$x" 0
  sleep 1
  cookie=$(sed -n '/Sample cookie/{n;s/^ *//;p}' "$scratch/standin.log")
  click $((x + 250)) 310
  xdotool type --delay 2 "$cookie"
  click $((x + 485)) 310 1    # 确认
  click $((x + 60)) 72        # the first group, whatever the row height
  xdotool key Down Down Down  # 学习区, the fourth
  click $((x + 180)) 51 1     # 获取 =>
  click $((x + 485)) 185      # 全选
  kill "$standin"
  wait "$standin" 2>/dev/null || true
}

# Takes both windows as they are now into docs/$1, each labelled with its Qt version.
take() {
  local out=$root/docs/$1 i x version args=()
  xdotool mousemove $((2 * width + gap - 1)) 399  # off the last button pressed, which would show hovered
  sleep 0.3
  for i in 0 1; do
    x=$((i * (width + gap)))
    import -window root -crop "${width}x${height}+${x}+0" "$scratch/$i.png"
    version=$(dpkg-query -W -f '${Version}' "${qt_packages[$i]}")
    args+=(-label "Qt ${version%%+*}" "$scratch/$i.png")
  done
  montage -font "$label_font" -pointsize 14 "${args[@]}" -tile 2x1 -geometry +10+6 "$out"
  echo "Wrote $out"
}

xrdb -remove
show_window "${builds[0]}" 0
show_window "${builds[1]}" $((width + gap))
take qt5-qt6-unconfigured.png

# Qt reads Xft.dpi when a window starts, so both start again.
kill "${pids[@]:1}"
pids=("${pids[0]}")
echo "Xft.dpi: 96" | xrdb -merge
show_window "${builds[0]}" 0
show_window "${builds[1]}" $((width + gap))
take qt5-qt6.png
