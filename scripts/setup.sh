#!/usr/bin/env bash
# setup.sh -- installs the Debian packages the build, tests and benchmarks need.
# Runs apt-get (update once, then install) only when something is missing.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libdeflate-dev libtinyxml-dev
  clang libclang-rt-14-dev
  libssl-dev
  protobuf-compiler libprotobuf-dev
  libphysfs-dev
  # The Windows build (scripts/test-win32.sh): the i686 mingw-w64 compilers,
  # zlib for them, and Wine to run what they make.
  g++-mingw-w64-i686 gcc-mingw-w64-i686 libz-mingw-w64-dev wine wine32:i386
  # apt-get source unpacks TinyXML's source package for the Windows build.
  dpkg-dev
)

# wine32 is an i386 package: the architecture is added once.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture (wine32)"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO dpkg --add-architecture i386
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# TinyXML for the Windows build: Debian's own source package, fetched once
# into /var/cache/korvo (cmake/KorvoTinyXml.cmake builds it), never copied
# into the repository. Source packages need a deb-src entry: one mirroring
# the system's Debian suite is added when there is none.
TINYXML_CACHE=/var/cache/korvo
if ! compgen -G "$TINYXML_CACHE/tinyxml-*/tinyxml.cpp" >/dev/null; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  if ! grep -Eqrs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    echo "setup: adding a deb-src entry for Debian $codename (TinyXML's sources)"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" | $SUDO tee /etc/apt/sources.list.d/korvo-src.sources >/dev/null
    $SUDO apt-get update -q
  fi
  echo "setup: fetching TinyXML's source package into $TINYXML_CACHE"
  $SUDO mkdir -p "$TINYXML_CACHE"
  (cd "$TINYXML_CACHE" && $SUDO apt-get source -q tinyxml)
fi
