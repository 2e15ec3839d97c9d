#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs. Safe to run again.
# Usage: scripts/install-deps.sh [build|test]
#   build  building the tool and its Debian package, on Qt 5 or Qt 6 (scripts/build.sh)
#   test   the same, and what the tests, the stand-in, the benchmarks and the fuzzers add
#          (the default; scripts/test.sh, bench.sh, tsan.sh, fuzz.sh, try.sh)
set -euo pipefail

# What the program's own CMake finds, with the tests off: a compiler, Qt (with its D-Bus module,
# for the keyring module), libcurl, OpenSSL, nlohmann-json and SQLite; Python and rsvg-convert draw
# the icons. `file`: CPack's Debian generator picks out the binaries for dpkg-shlibdeps with it.
build_packages=(
  build-essential cmake
  qtbase5-dev qt6-base-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libsqlite3-dev
  python3 librsvg2-bin file
)

test_packages=(
  pkg-config ca-certificates openssl
  # the image plug-ins decode WebP avatars
  qt5-image-formats-plugins qt6-image-formats-plugins
  # Qt's platform layer, whose headers are private: through it the window tests send a window
  # manager's close request and the accessibility tests switch Qt's accessibility on
  qtbase5-private-dev qt6-base-private-dev
  fonts-noto-cjk fonts-arphic-uming fonts-liberation fonts-noto-color-emoji
  # the stand-in service
  zlib1g-dev libcpp-httplib-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzzers and the ThreadSanitizer build
  clang libclang-rt-dev
  # the tests' HTTP/2 front and HTTP/2 fault server (the latter runs on /usr/bin/python3)
  nginx-light python3-h2
  # the package's check (scripts/check-package.sh)
  desktop-file-utils lintian appstream
  # the locale sources from which the tests make a Latin-1 locale
  locales
  # the keyring tests' own session bus, Secret Service and its command-line client; KeePassXC, a
  # keyring that asks the user, on a virtual display where xdotool answers its dialogs
  dbus gnome-keyring libsecret-tools keepassxc xvfb xdotool
  # real browsers, which the tests have log in to the stand-in and read back; each trusts the test
  # authority through an NSS database made with certutil
  firefox-esr chromium libnss3-tools
  # the logout test: an X session manager (xsm, which sets up its clients' access with iceauth)
  # on the virtual display, driven through its window by xdotool
  x11-session-utils x11-xserver-utils
)

case "${1:-test}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh [build|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
