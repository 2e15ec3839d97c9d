# The Windows toolchain's stages, shared by the scripts/*-windows.sh (sourced, not run; it moves
# to the project's root). Each stage cross-builds one Debian source package into $prefix and
# leaves a stamp naming the versions it was built from; a stage whose stamp matches is skipped, so
# a second run costs nothing and a new Debian version rebuilds only what it touches.

# Failures inside $(...) stop the script too.
shopt -s inherit_errexit

# A failing step names itself, its status and its place before the script ends, from inside
# functions and subshells too (a failure inside $(...) is named there, then by the line using it).
set -E
trap 'report_failure $? "$BASH_COMMAND" "$LINENO"' ERR
report_failure() {
  echo "== failed, status $1: $2 (${BASH_SOURCE[1]#"$root"/}:$3, in ${FUNCNAME[1]})" >&2
}

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

triple=x86_64-w64-mingw32
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
# The toolchain shares the machine with other work: idle CPU only, two jobs at most.
jobs=2
quiet="nice -n 19"

# The cache: the folder named (CACHE_DIR, else $TAVO_WINDOWS_CACHE), or ~/.cache/tavo-windows.
cache_folder() {
  realpath -m "${1:-${TAVO_WINDOWS_CACHE:-$HOME/.cache/tavo-windows}}"
}

# toolchain_setup [CACHE_DIR] [MORE PACKAGES...]: the Debian packages installed, the cache ready
# and this run's alone (another run on it is waited for).
toolchain_setup() {
  install_packages "${windows_packages[@]}" "${@:2}"
  toolchain_use "${1:-}"
  lock_cache
}

# toolchain_use [CACHE_DIR]: the cache's folders made, the variables pointing into it set.
toolchain_use() {
  cache=$(cache_folder "${1:-}")
  prefix=$cache/prefix
  toolchain_file=$root/cmake/mingw-w64-x86_64.cmake
  mkdir -p "$cache/src" "$cache/build" "$cache/stamps" "$cache/logs" "$prefix"
  # pkg-config sees the cross-built libraries only, never the build machine's.
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
  export PKG_CONFIG_PATH=
  export TAVO_WINDOWS_PREFIX=$prefix
}

# lock_cache [-n]: holds the cache for this script until it ends, so that two runs never build or
# test on one cache at once; waits for another run to end, or with -n fails at once. The programs
# left running in the background (start_wine) do not hold it.
lock_cache() {
  exec {cache_lock}>"$cache/lock"
  flock "$@" "$cache_lock"
}

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"
}

# `apt-get source` needs the source entries beside the binary ones.
enable_source_entries() {
  local sources=/etc/apt/sources.list.d/debian.sources
  if [ -f "$sources" ] && ! grep -q '^Types:.*deb-src' "$sources"; then
    sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources"
  fi
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list &&
    ! grep -q '^deb-src ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/tavo-windows-src.list
  fi
}

install_packages() {
  enable_source_entries
  apt_get update
  apt_get install -y --no-install-recommends "$@"
}

# The versions of a source package that the mirror lists, newest first.
listed_versions() {
  { apt-cache showsrc "$1" 2>/dev/null || true; } | sed -n 's/^Version: //p' | sort -Vru
}

# The newest version of a source package that the mirror serves, fetched and unpacked once (with
# Debian's patches applied) into $cache/src: a security update's source may lag behind its
# binaries there, and a version that could not be fetched is marked so (.unavailable).
source_version() {
  local package=$1 version dir
  for version in $(listed_versions "$package"); do
    dir=$cache/src/${package}_$version
    if [ ! -f "$dir/.unpacked" ]; then
      rm -rf "$dir"
      mkdir -p "$dir"
      # As root into a root-owned folder, which apt's sandbox user could not write.
      if ! (cd "$dir" && apt-get source -qq -o APT::Sandbox::User=root "$package=$version" >/dev/null 2>&1); then
        rm -rf "$dir"
        touch "$dir.unavailable"
        continue
      fi
      touch "$dir/.unpacked"
      rm -f "$dir.unavailable"
    fi
    echo "$version"
    return
  done
  echo "no source of $package on the mirror" >&2
  return 1
}

# The version source_version would take, as far as the cache tells without fetching anything: the
# newest listed, passing over those it could not fetch when it last tried.
cached_source_version() {
  local package=$1 version
  for version in $(listed_versions "$package"); do
    [ -f "$cache/src/${package}_$version.unavailable" ] || { echo "$version"; return; }
  done
}

# The unpacked source of a version that source_version fetched.
source_tree() {
  find "$cache/src/$1_$2" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# stage NAME BUILD_FUNCTION PACKAGE [STAGES IT NEEDS...]
# Runs BUILD_FUNCTION SOURCE_DIR BUILD_DIR unless the stamp shows the same versions built. With
# $checking_only set (stale_stages) it fetches and builds nothing, and adds a stage whose stamp
# does not match the source it would take to $stale.
stage() {
  local name=$1 build=$2 package=$3
  shift 3
  local version wanted
  if [ -n "${checking_only:-}" ]; then
    version=$(cached_source_version "$package")
    [ -n "$version" ] || { stale+=("$name"); return; }
  else
    version=$(source_version "$package")
    [ -n "$version" ] || { echo "no source package $package" >&2; return 1; }
  fi
  wanted="$package $version, recipe $(recipe_of "$build")"
  local needed
  for needed in "$@"; do
    wanted+="; $(head -n 1 "$cache/stamps/$needed" 2>/dev/null || echo "$needed not built")"
  done
  local stamp=$cache/stamps/$name
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    [ -n "${checking_only:-}" ] || echo "== $name: built already ($package $version)"
    return
  fi
  if [ -n "${checking_only:-}" ]; then
    stale+=("$name")
    return
  fi
  echo "== $name: building $package $version (log: $cache/logs/$name.log)"
  local started=$SECONDS
  local source
  source=$(source_tree "$package" "$version")
  # A build cut short (the machine stopped) goes on where it was; any other starts afresh.
  if [ ! -f "$stamp.partial" ] || [ "$(cat "$stamp.partial")" != "$wanted" ]; then
    rm -rf "$cache/build/$name"
    echo "$wanted" >"$stamp.partial"
  fi
  rm -f "$stamp"
  mkdir -p "$cache/build/$name"
  # In the background so that `set -e` holds inside the build function, which a test in an
  # `if` would switch off.
  "$build" "$source" "$cache/build/$name" >"$cache/logs/$name.log" 2>&1 &
  if ! wait $!; then
    tail -n 30 "$cache/logs/$name.log" >&2
    echo "== $name: failed; the whole log is $cache/logs/$name.log" >&2
    return 1
  fi
  echo "$wanted" >"$stamp"
  rm -f "$stamp.partial"
  echo "== $name: built in $((SECONDS - started)) s"
}

# The stages of the program and its tests that are not built as this script and Debian's sources
# now stand, separated by spaces; nothing when all are. Fetches and builds nothing.
stale_stages() {
  local checking_only=1 stale=()
  program_stages
  test_stages
  echo "${stale[*]}"
}

# A digest of a build function's text: changing its options rebuilds its stage.
recipe_of() {
  declare -f "$1" | sha256sum | cut -c1-12
}

# Qt finds libwebp through pkg-config, not libwebp's own CMake package: Qt 6.4 fails to make
# that package's thread target global (its imported targets belong to another directory).
webp_by_pkg_config=-DCMAKE_DISABLE_FIND_PACKAGE_WebP=ON

# zlib's static library, not its DLL.
static_zlib=-DZLIB_USE_STATIC_LIBS=ON

cross_cmake() {
  $quiet cmake "$@" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DTAVO_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
}

build_and_install() {
  $quiet cmake --build "$1" -j"$jobs"
  cmake --install "$1"
}

build_libwebp() {
  cross_cmake -S "$1" -B "$2" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
    -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
    -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
    -DWEBP_BUILD_EXTRAS=OFF
  build_and_install "$2"
}

# apply_patch SOURCE_DIR NAME: one of scripts/windows-patches/ onto a source tree, once.
apply_patch() {
  local patch=$root/scripts/windows-patches/$2.patch
  if ! patch -d "$1" -p1 -R -f -s --dry-run <"$patch" >/dev/null 2>&1; then
    patch -d "$1" -p1 -f -s <"$patch"
  fi
}

# Static Qt with what the program and its tests use: Core, Gui, Widgets, Test, the Windows
# platform plug-in and the bundled image decoders. Qt's host tools (moc, rcc, uic) are Debian's
# own of the same version. No tablet input: Debian's source lacks its header (wintab.h).
build_qtbase() {
  apply_patch "$1" qtbase-no-opengl
  cross_cmake -S "$1" -B "$2" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_optimize_size=ON \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_openssl=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF \
    -DFEATURE_freetype=OFF -DFEATURE_androiddeployqt=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF
  build_and_install "$2"
}

# The WebP plug-in, decoding through Debian's libwebp (with its security fixes) rather than the
# copy bundled with Qt.
build_qtimageformats() {
  cross_cmake -S "$1" -B "$2" -DCMAKE_PREFIX_PATH="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" $webp_by_pkg_config \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_webp=ON -DFEATURE_system_webp=ON \
    -DFEATURE_tiff=OFF -DFEATURE_jasper=OFF -DFEATURE_mng=OFF
  build_and_install "$2"
}

# HTTP/2 for libcurl: the library alone, static. Its clock is Windows' own GetTickCount64, not
# the clock_gettime of MinGW-w64's threads library: nghttp2 1.52 fails to link with both found.
build_nghttp2() {
  cross_cmake -S "$1" -B "$2" -DENABLE_LIB_ONLY=ON -DENABLE_STATIC_LIB=ON -DENABLE_SHARED_LIB=OFF \
    -DENABLE_DOC=OFF -DENABLE_FAILMALLOC=OFF -DWITH_LIBXML2=OFF -DWITH_JEMALLOC=OFF \
    -DHAVE_CLOCK_GETTIME=OFF
  build_and_install "$2"
}

# HTTPS only, through Schannel: Windows' own TLS and certificate store, HTTP/2 through nghttp2,
# negotiated by ALPN. libcurl 7.88 compiles Schannel's ALPN in for Microsoft's compiler only and
# never offers it under Wine: the patch does both for MinGW-w64 and Wine as well. Replies in gzip
# and deflate are decoded through the zlib of Debian's MinGW-w64 packages, linked in. nghttp2's
# header declares its functions as a DLL's unless told that the library is static.
build_curl() {
  apply_patch "$1" curl-schannel-alpn
  cross_cmake -S "$1" -B "$2" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_ZLIB=ON $static_zlib -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_NGHTTP2=ON -DCMAKE_C_FLAGS=-DNGHTTP2_STATICLIB \
    -DCURL_USE_LIBSSH2=OFF -DENABLE_UNICODE=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
  build_and_install "$2"
}

# Header-only.
build_nlohmann_json() {
  cross_cmake -S "$1" -B "$2" -DJSON_BuildTests=OFF -DJSON_Install=ON
  build_and_install "$2"
}

# SQLite, to read the browsers' cookie stores: its one-file amalgamation, made from Debian's
# patched tree by the build machine's compiler and tclsh, then cross-compiled alone into a static
# library. Thread-safe, URI file names on as in Debian's own library, no extension loading. The
# pkg-config file is for pkg-config's users; CMake's FindSQLite3 finds the header and library.
build_sqlite() {
  (cd "$2" && $quiet "$1/configure" --disable-tcl)
  $quiet make -C "$2" sqlite3.c
  $quiet $triple-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_USE_URI=1 \
    -DSQLITE_OMIT_LOAD_EXTENSION=1 -c "$2/sqlite3.c" -o "$2/sqlite3.o"
  rm -f "$2/libsqlite3.a"
  $triple-ar rcs "$2/libsqlite3.a" "$2/sqlite3.o"
  install -D -m 644 "$2/sqlite3.h" "$prefix/include/sqlite3.h"
  install -D -m 644 "$2/libsqlite3.a" "$prefix/lib/libsqlite3.a"
  local version
  version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$2/sqlite3.h")
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$prefix
Name: SQLite
Description: SQL database engine
Version: $version
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lsqlite3
PC
}

program_stages() {
  stage nlohmann-json build_nlohmann_json nlohmann-json3
  stage libwebp build_libwebp libwebp
  stage qtbase build_qtbase qt6-base
  stage qtimageformats build_qtimageformats qt6-imageformats qtbase libwebp
  stage nghttp2 build_nghttp2 nghttp2
  stage curl build_curl curl nghttp2
  stage sqlite build_sqlite sqlite3
}

windows_packages=(
  mingw-w64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  cmake ninja-build pkg-config dpkg-dev python3 perl
  # Qt's host tools (moc, rcc, uic) of the same version as the Qt built for Windows
  qt6-base-dev qt6-base-dev-tools
  # the icon's sizes, drawn as SVG, rendered and packed into the program's .ico
  librsvg2-bin icoutils
  # zlib: libcurl decodes gzip replies through it, and the stand-in of the tests sends them
  libz-mingw-w64-dev
  # SQLite's amalgamation is made from its tree with the build machine's compiler and tclsh
  gcc libc6-dev make tcl
  wine wine64 xvfb xauth zip
)

program_cmake_options=(
  -DTAVO_QT=6 -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=$host_cmake_dir $webp_by_pkg_config $static_zlib
)

# build_program BUILD_DIR [CMAKE OPTIONS...]: the program alone, stripped, at BUILD_DIR/tavo-unfollow.exe.
build_program() {
  local build=$1
  shift
  $quiet cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DTAVO_WINDOWS_PREFIX="$prefix" "${program_cmake_options[@]}" -DTAVO_BUILD_TESTS=OFF "$@"
  $quiet cmake --build "$build" -j"$jobs" --target tavo-unfollow
  $triple-strip -o "$build/tavo-unfollow.exe" "$build/app/tavo-unfollow.exe"
  require_system_dlls_only "$build/tavo-unfollow.exe"
  echo "== $build/tavo-unfollow.exe: $(stat -c %s "$build/tavo-unfollow.exe") bytes"
}

# Windows' own DLLs, the only ones the program may import.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|ws2_32|crypt32|secur32|bcrypt|winmm|imm32|uxtheme|dwmapi|version|netapi32|userenv|wtsapi32|shlwapi|setupapi|dwrite|d2d1|d3d9|d3d11|d3d12|dxgi|dcomp|mpr|winspool\.drv|authz|normaliz|iphlpapi|msvcrt|ntdll|shcore|api-ms-win-[a-z0-9-]+)\.dll$'

require_system_dlls_only() {
  local imported
  imported=$($triple-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  local foreign
  foreign=$(grep -Ev "$system_dlls" <<<"$imported" || true)
  if [ -n "$foreign" ]; then
    echo "$1 needs DLLs outside Windows: $foreign" >&2
    return 1
  fi
}

# The licence of each Debian source package linked into the program, as Debian states it.
licence_notices() {
  local out=$1 package
  mkdir -p "$out"
  for package in qt6-base qt6-imageformats libwebp curl nghttp2 nlohmann-json3 sqlite3; do
    cp "$(source_tree "$package" "$(source_version "$package")")/debian/copyright" "$out/$package.txt"
  done
  # The zlib that libcurl decodes gzip replies through, Debian's MinGW-w64 build of it.
  cp /usr/share/doc/libz-mingw-w64-dev/copyright "$out/zlib.txt"
  cp "$(source_tree qt6-base "$(source_version qt6-base)")/LICENSES/LGPL-3.0-only.txt" "$out/LGPL-3.0.txt"
  cp /usr/share/common-licenses/GPL-3 "$out/GPL-3.0.txt"
  # The compiler's runtime linked in: libstdc++ and libgcc (GPL-3 with the runtime library
  # exception) and MinGW-w64's C runtime and threads.
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$out/gcc-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$out/mingw-w64-runtime.txt"
}

# package_program BUILD_DIR: the zip beside the program.
package_program() {
  local build=$1 version
  version=$(sed -n 's/^project(tavo-unfollow VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  local staging=$build/zip/tavo-unfollow-$version-windows
  rm -rf "$build/zip"
  mkdir -p "$staging"
  cp "$build/tavo-unfollow.exe" "$staging/"
  cp "$root/LICENSE" "$staging/LICENSE.txt"
  licence_notices "$staging/licenses"
  local zip
  zip=$(realpath -m "$build/tavo-unfollow-$version-windows.zip")
  rm -f "$zip"
  (cd "$build/zip" && zip -qr -X "$zip" "tavo-unfollow-$version-windows")
  echo "== $zip: $(stat -c %s "$zip") bytes"
}

# For the tests only: the stand-in service serves HTTPS through OpenSSL and cpp-httplib.
build_openssl() {
  (cd "$2" && $quiet perl "$1/Configure" mingw64 --cross-compile-prefix=$triple- \
    --prefix="$prefix" --libdir=lib no-shared no-tests no-module)
  $quiet make -C "$2" -j"$jobs" build_sw
  make -C "$2" install_sw
}

build_googletest() {
  cross_cmake -S "$1" -B "$2" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  build_and_install "$2"
}

# Used as a single header; the pkg-config file names what it needs on Windows.
build_cpp_httplib() {
  local version
  version=$(sed -n 's/^#define CPPHTTPLIB_VERSION "\(.*\)"/\1/p' "$1/httplib.h")
  install -D -m 644 "$1/httplib.h" "$prefix/include/httplib.h"
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/cpp-httplib.pc" <<PC
prefix=$prefix
Name: cpp-httplib
Description: A C++ HTTP/HTTPS server and client library
Version: $version
Cflags: -I\${prefix}/include -DCPPHTTPLIB_OPENSSL_SUPPORT -DCPPHTTPLIB_ZLIB_SUPPORT
Libs: -L\${prefix}/lib -lssl -lcrypto -lz -lcrypt32 -lws2_32 -lgdi32 -luser32 -ladvapi32
PC
}

test_stages() {
  stage openssl build_openssl openssl
  stage googletest build_googletest googletest
  stage cpp-httplib build_cpp_httplib cpp-httplib openssl
}

# start_wine DISPLAY_NUMBER SIZE MANAGED: Wine in its own prefix under the cache, apart from the
# user's, on a virtual display of its own; both end with the script, and so does every program
# the script left running in the background. The prefix says Windows 10, the oldest the program
# is for (Wine 8.0 says Windows 7 by default, where Schannel has no ALPN and so no HTTP/2).
# MANAGED Y leaves the windows' frames and places to a window manager, as on a desktop; N has Wine
# place them itself: with no window manager on the display, Wine would otherwise wait two seconds
# for one each time a window is hidden.
start_wine() {
  export WINEPREFIX=$cache/wine
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  [ -d "$WINEPREFIX" ] || wineboot --init {cache_lock}>&-
  Xvfb ":$1" -screen 0 "$2x24" >/dev/null 2>&1 {cache_lock}>&- &
  trap 'wineserver -k 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true' EXIT
  export DISPLAY=:$1
  sleep 1
  # One Wine server for every program run, as on a desktop where Windows runs; started once the
  # server of a new prefix's `wineboot`, which lingers a few seconds, has ended.
  wineserver -w
  wineserver -p {cache_lock}>&-
  # Wine's own services started now, apart: started by a program whose output is read, they
  # would keep that pipe open, and its reader would wait for them.
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1
  # A program that crashes ends, with Wine's report on its standard error, rather than wait
  # behind Wine's crash dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d "$3" /f </dev/null >/dev/null 2>&1
  wine winecfg -v win10 </dev/null >/dev/null 2>&1
}
