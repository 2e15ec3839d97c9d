#!/usr/bin/env bash
# Builds the Debian package in BUILD_DIR and checks it the way a user's machine would meet it:
# its name and dependencies, that it holds only the tool, that Debian's checker (lintian) finds
# nothing to report, that the files are where its desktop entry says, that the entry and the
# AppStream metainfo validate, that the unpacked binary starts on the offscreen platform and
# stays up until this script ends it, and that it runs without core dumps.
# Usage: scripts/check-package.sh BUILD_DIR
set -euo pipefail

readonly PACKAGE=tavo-unfollow
# Computed by dpkg-shlibdeps (the first five; Qt's D-Bus module from the keyring module alone) or
# named by hand (the rest).
readonly REQUIRED_DEPENDS=(libqt5widgets5 libcurl4 libqt5gui5 libsqlite3-0 libqt5dbus5 qt5-image-formats-plugins
                           fonts-noto-cjk fonts-liberation ca-certificates)
readonly PACKAGED_DIRS='^\./usr/(bin|lib/[a-z0-9_-]+/tavo-unfollow|share/(applications|metainfo|icons/hicolor|man/man1|doc/tavo-unfollow))/'
readonly KEYRING_MODULE=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/tavo-unfollow/libtavo-keyring.so
readonly THEME_ICON_SIZES=(16 24 32 48 64 128 256)
readonly STAY_UP_SECONDS=3
readonly LOAD_FAILURES='cannot load|could not load|could not find the qt platform plugin|error while loading shared libraries|cannot open resource'
readonly TERMINATED_STATUS=0  # our SIGTERM, outside a batch, quits the tool as closing its window does

build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
scratch=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "check-package: FAIL: $*" >&2
  exit 1
}

# Reads one key of the [Desktop Entry] group.
entry_value() {
  sed -n "/^\[Desktop Entry\]/,/^\[/{s/^$1=//p}" "$2"
}

# Prints "W x H" of a PNG file from its IHDR chunk.
png_size() {
  local hex
  hex=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
  echo "$((16#${hex:0:8})) x $((16#${hex:8:8}))"
}

# Debian's checker with its default profile, which shows errors and warnings: it must show none.
# (--allow-root: the suite runs as root on CI.)
run_lintian() {
  local report
  report=$(lintian --allow-root --fail-on error,warning "$1" 2>&1) || fail "lintian: $report"
  [ -z "$report" ] || fail "lintian is not clean: $report"
  echo "check-package: lintian: clean"
}

# What the software centres read: the metainfo on its own, then together with the desktop entry
# and the icons it names. --no-net: the checks must not need the network (CI has none), so the
# screenshot's address is checked for its form only.
validate_metainfo() {
  local root=$1 report
  report=$(appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml 2>&1) ||
    fail "appstreamcli validate: $report"
  echo "check-package: appstreamcli validate: $(tail -n1 <<<"$report")"
  report=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "appstreamcli validate-tree: $report"
  echo "check-package: appstreamcli validate-tree: $(tail -n1 <<<"$report")"
}

# Every size that menus, docks and launchers ask for, and the scalable one.
check_theme_icon_sizes() {
  local root=$1 icon=$2 size
  for size in "${THEME_ICON_SIZES[@]}"; do
    [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] || fail "no ${size}x${size} icon $icon.png"
  done
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
}

# One version everywhere: the package's is also the metainfo's release, the manual page's and the
# changelog's newest entry.
check_version_agrees() {
  local root=$1 version=$2 page changelog
  grep -q "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
    fail "the metainfo has no release $version"
  page=$(zcat "$root/usr/share/man/man1/$PACKAGE.1.gz")
  grep -q "^\.TH .* \"$PACKAGE $version\"" <<<"$page" || fail "the manual page is not of version $version"
  changelog=$(zcat "$root/usr/share/doc/$PACKAGE/changelog.gz")
  [[ "$changelog" == "$PACKAGE ($version) "* ]] || fail "the changelog's newest entry is not $version"
}

echo "check-package: building the package in $build"
(cd "$build" && cpack -G DEB -B "$scratch/out")
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = "$PACKAGE" ] || fail "package name is $(dpkg-deb -f "$deb" Package)"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in "${REQUIRED_DEPENDS[@]}"; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

strays=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | grep -Ev "$PACKAGED_DIRS" || true)
[ -z "$strays" ] || fail "files outside the tool's places: $strays"
binaries=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep '^\./usr/bin/.' || true)
[ "$binaries" = "./usr/bin/$PACKAGE" ] || fail "usr/bin should hold only $PACKAGE: $binaries"

run_lintian "$deb"

root=$scratch/root
dpkg-deb -x "$deb" "$root"

entries=("$root"/usr/share/applications/*.desktop)
[ ${#entries[@]} -eq 1 ] && [ -f "${entries[0]}" ] || fail "expected one desktop entry, found: ${entries[*]}"
entry=${entries[0]}
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate is not clean: $report"
echo "check-package: desktop-file-validate: clean"
validate_metainfo "$root"
check_version_agrees "$root" "$(dpkg-deb -f "$deb" Version)"

# The program loads its keyring module from bin/../lib/<multiarch>/tavo-unfollow when a browser's
# store needs it.
[ -f "$root/$KEYRING_MODULE" ] || fail "$KEYRING_MODULE is not in the package"
missing=$(ldd "$root/$KEYRING_MODULE" | grep 'not found' || true)
[ -z "$missing" ] || fail "the keyring module lacks libraries: $missing"

exe=$(entry_value Exec "$entry")
[[ "$exe" =~ ^[A-Za-z0-9._-]+$ ]] || fail "Exec should name a program on PATH, is: $exe"
[ -x "$root/usr/bin/$exe" ] || fail "Exec=$exe but usr/bin/$exe is not in the package"

icon=$(entry_value Icon "$entry")
icons=("$root"/usr/share/icons/hicolor/*/apps/"$icon".png)
[ -f "${icons[0]}" ] || fail "Icon=$icon but no usr/share/icons/hicolor/*/apps/$icon.png in the package"
for file in "${icons[@]}"; do
  dir_size=$(basename "$(dirname "$(dirname "$file")")")
  [ "$(png_size "$file")" = "${dir_size/x/ x }" ] || fail "$file is $(png_size "$file"), not $dir_size"
done
check_theme_icon_sizes "$root" "$icon"

echo "check-package: starting the unpacked $exe"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/$exe" 2>"$scratch/stderr" >/dev/null &
pid=$!
sleep "$STAY_UP_SECONDS"
kill -0 "$pid" 2>/dev/null || fail "$exe did not stay up: $(cat "$scratch/stderr")"
kill "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq "$TERMINATED_STATUS" ] || fail "$exe ended with status $status: $(cat "$scratch/stderr")"
if grep -Ei "$LOAD_FAILURES" "$scratch/stderr"; then
  fail "$exe reported a load failure"
fi

# No secret on disk from a crash: the running tool has a core size limit of 0 and is not dumpable.
# A user may read the environment of a dumpable process of their own; of a process that is not
# dumpable, only a privileged one may. So the tool runs as an unprivileged user (as root: nobody)
# who reads a dumpable control process's environment, then tries the tool's and must fail.
echo "check-package: core dumps of the running $exe"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 755 "$scratch"  # so that nobody reaches the unpacked tree
fi
"${run_as[@]}" sleep "$STAY_UP_SECONDS" &
pid=$!
# Changing the user makes a process not dumpable until it runs a new program: wait for that.
for _ in $(seq 20); do
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = sleep ] && break
  sleep 0.1
done
"${run_as[@]}" cat "/proc/$pid/environ" >/dev/null || fail "cannot read a dumpable process's environment as its user"
wait "$pid"
QT_QPA_PLATFORM=offscreen "${run_as[@]}" "$root/usr/bin/$exe" 2>"$scratch/stderr" >/dev/null &
pid=$!
sleep "$STAY_UP_SECONDS"
kill -0 "$pid" 2>/dev/null || fail "$exe did not stay up as an unprivileged user: $(cat "$scratch/stderr")"
core_limit=$(awk '/^Max core file size/ {print $5, $6}' "/proc/$pid/limits")
[ "$core_limit" = "0 0" ] || fail "$exe allows core dumps: soft and hard core limits are $core_limit"
if "${run_as[@]}" cat "/proc/$pid/environ" >/dev/null 2>&1; then
  fail "$exe is dumpable: its own user can read its environment"
fi
kill "$pid"
wait "$pid" || true
pid=

echo "check-package: OK: $(basename "$deb") (Depends: $depends)"
