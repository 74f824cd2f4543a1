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
