#!/usr/bin/env bash
# Makes the certificates of the stand-in service in OUTDIR: a test authority (ca.pem, ca.key), a
# server certificate it signs for 127.0.0.1, localhost and the host names by which real browsers
# reach the stand-in in the tests (server.pem, server.key), and a server certificate for 127.0.0.1
# signed by another, untrusted authority (rogue-server.pem, rogue-server.key). The keys exist only
# in build trees; nothing here is ever committed. Does nothing when all files are already there
# and the server certificate names every host.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
files=(ca.pem ca.key server.pem server.key rogue-server.pem rogue-server.key)
days=3650
# The service's API and profile hosts, and another site whose name merely ends in theirs.
server_names="IP:127.0.0.1,DNS:localhost,DNS:api.tavo.com,DNS:space.tavo.com,DNS:www.shoptavo.com"

all_present() {
  local f
  for f in "${files[@]}"; do
    [ -s "$out/$f" ] || return 1
  done
  names_every_host
}

# A certificate made before a host name was added is made again.
names_every_host() {
  local listed name
  listed=$(openssl x509 -in "$out/server.pem" -noout -ext subjectAltName 2>/dev/null) || return 1
  for name in ${server_names//,/ }; do
    name=${name#*:}
    [[ $listed == *"$name"* ]] || return 1
  done
}

if all_present; then
  exit 0
fi

mkdir -p "$out"
work=$(mktemp -d "$out/.making.XXXXXX")
trap 'rm -rf "$work"' EXIT
umask 077

new_key() {
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null
}

# make_ca NAME COMMON_NAME
make_ca() {
  new_key "$work/$1.key"
  openssl req -x509 -new -key "$work/$1.key" -out "$work/$1.pem" -days "$days" -sha256 \
    -subj "/O=Tavo test/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash"
}

# make_server NAME CA_NAME SUBJECT_ALT_NAMES
make_server() {
  new_key "$work/$1.key"
  openssl req -new -key "$work/$1.key" -out "$work/$1.csr" -subj "/O=Tavo test/CN=127.0.0.1"
  cat >"$work/$1.ext" <<EOF
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=$3
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid,issuer
EOF
  openssl x509 -req -in "$work/$1.csr" -CA "$work/$2.pem" -CAkey "$work/$2.key" \
    -set_serial "0x$(openssl rand -hex 16)" -days "$days" -sha256 -extfile "$work/$1.ext" \
    -out "$work/$1.pem" 2>/dev/null
}

make_ca ca "Tavo test authority"
make_server server ca "$server_names"
make_ca rogue-ca "Tavo rogue authority"
make_server rogue-server rogue-ca "IP:127.0.0.1,DNS:localhost"

chmod 644 "$work"/*.pem
for f in "${files[@]}"; do
  mv -f "$work/$f" "$out/$f"
done
