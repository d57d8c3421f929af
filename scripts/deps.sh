#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12. Idempotent: packages that are
# already installed are skipped, so a second run installs nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  libudev-dev qt6-base-dev libcli11-dev nlohmann-json3-dev
  xvfb xauth
)
# Tools for the real-kernel tests in a virtual machine; optional, see tests/vm.
if [[ "${BRELMOX_VM_DEPS:-1}" == 1 ]]; then
  packages+=(qemu-system-x86 linux-image-amd64 busybox-static cpio kmod)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
