#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build and the tests need on Debian 12. Idempotent: packages that are
# already installed are skipped, so a second run installs nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  libudev-dev qt6-base-dev libcli11-dev nlohmann-json3-dev
  # The SHA-256 in the station's record (libcrypto; the command-line tool only).
  libssl-dev
  # The maker's catalog: its download (libcurl; the command-line tool only).
  libcurl4-openssl-dev
  fonts-urw-base35 xvfb xauth
  # The helpers the bash completion is written against, for its test.
  bash-completion
  # A terminal of a chosen width for the tool's terminal test (tests/cli/terminal_test.sh).
  tmux
  # The desktop's accessibility bus and a reader of it, for the screen-reader test (tests/a11y);
  # the Orca screen reader, speaking through speech-dispatcher and espeak-ng into libao's null
  # driver, and xdotool to type at the dialog, for the test that listens to it.
  dbus-daemon at-spi2-core python3-pyatspi
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng libao4 xdotool
  # The Debian package's checks (scripts/test-package.sh); uidmap lets mmdebstrap build its root
  # without root rights.
  lintian appstream desktop-file-utils mmdebstrap uidmap
  # The release (scripts/release.sh): its archives, the bill of materials' check, signing.
  zip unzip python3-jsonschema openssl osslsigncode
)
# Tools for the real-kernel tests in a virtual machine; optional, see tests/vm. If they cannot
# be installed, those tests report SKIPPED and everything else still runs.
vm_packages=()
if [[ "${BRELMOX_VM_DEPS:-1}" == 1 ]]; then
  vm_packages=(qemu-system-x86 linux-image-amd64 busybox-static cpio kmod udev)
fi
# The Windows cross build (MinGW-w64 with POSIX threads), Wine to run its programs and tests, and
# NSIS for its installer; optional as well: without them the Windows part of scripts/test.sh
# reports SKIPPED.
windows_packages=()
if [[ "${BRELMOX_WINDOWS_DEPS:-1}" == 1 ]]; then
  windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 nsis)
fi
# The page: emscripten for the core in WebAssembly, Node for its tests, Chromium to drive the
# page; optional: without them the wasm and web parts of scripts/test.sh report SKIPPED.
web_packages=()
if [[ "${BRELMOX_WEB_DEPS:-1}" == 1 ]]; then
  web_packages=(emscripten nodejs chromium)
fi

# Installs those of the given packages that are not installed yet.
install_missing() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"
install_missing "${vm_packages[@]}" ||
  echo "WARNING: the packages for the real-kernel tests could not be installed; those tests will be SKIPPED."
install_missing "${windows_packages[@]}" ||
  echo "WARNING: the MinGW-w64 cross compiler or Wine could not be installed; the Windows build and its tests will be SKIPPED."
install_missing "${web_packages[@]}" ||
  echo "WARNING: emscripten, Node or Chromium could not be installed; the page's builds and tests will be SKIPPED."
