#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the page if needed and serves it on http://127.0.0.1:8080/ (a local address is a secure
# context, so WebHID works there). Add ?simulate to the address for the simulated device.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v emcc >/dev/null || ! command -v python3 >/dev/null; then
  echo "The page needs emscripten and python3 (scripts/deps.sh installs emscripten)." >&2
  exit 1
fi
cmake --preset wasm >/dev/null
cmake --build --preset wasm --target brelmox_core
echo "Serving the updater's page on http://127.0.0.1:8080/ (Ctrl-C stops it)."
echo "Open it in Chrome, Edge or Opera; http://127.0.0.1:8080/?simulate shows the simulated device."
exec python3 -m http.server 8080 --bind 127.0.0.1 --directory build/wasm/web/page
