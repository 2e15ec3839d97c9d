#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tool need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ca-certificates openssl
  qtbase5-dev qt5-image-formats-plugins
  # the Qt 6 build (TAVO_QT=6); the image plug-ins decode WebP avatars
  qt6-base-dev qt6-image-formats-plugins
  # Qt's platform layer, whose headers are private: through it the window tests send a window
  # manager's close request and the accessibility tests switch Qt's accessibility on
  qtbase5-private-dev qt6-base-private-dev
  fonts-noto-cjk fonts-arphic-uming fonts-liberation fonts-noto-color-emoji
  libcurl4-openssl-dev libssl-dev zlib1g-dev
  nlohmann-json3-dev libcpp-httplib-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  python3 librsvg2-bin
  # the tests' HTTP/2 front and HTTP/2 fault server (the latter runs on /usr/bin/python3)
  nginx-light python3-h2
  desktop-file-utils file lintian appstream
  # the locale sources from which the tests make a Latin-1 locale
  locales
  # browsers' cookie stores (SQLite); the keyring tests' own session bus, Secret Service and its
  # command-line client
  libsqlite3-dev dbus gnome-keyring libsecret-tools
  # real browsers, which the tests have log in to the stand-in and read back; each trusts the test
  # authority through an NSS database made with certutil
  firefox-esr chromium libnss3-tools
  # the logout test: an X session manager (xsm, which sets up its clients' access with iceauth)
  # on a virtual display, driven through its window by xdotool
  x11-session-utils x11-xserver-utils xvfb xdotool
)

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
