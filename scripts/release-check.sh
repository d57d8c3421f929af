#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Shows that a release is reproducible: clones the checked-out commit twice, into two folders
# of different names and depths, runs scripts/release.sh in one and then, later, in the other,
# and compares their SHA256SUMS. On a difference it shows each differing file with diffoscope
# and fails. Both checksum lists are printed. Takes two whole release builds.
#
#   scripts/release-check.sh [WORK_DIR]    (default: a new folder under /tmp, kept on failure)
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v diffoscope >/dev/null; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing: diffoscope-minimal"
  $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends diffoscope-minimal
fi

commit=$(git rev-parse HEAD)
work=${1:-$(mktemp -d /tmp/release-check.XXXXXX)}
mkdir -p "$work"
first=$work/a
second=$work/elsewhere/b-second-clone
rm -rf "$first" "$second"
failed=0

for clone in "$first" "$second"; do
  git clone -q --no-local --no-checkout "$PWD" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
done

for clone in "$first" "$second"; do
  echo "=== release in $clone ($(date -u +%H:%M:%S)) ==="
  started=$SECONDS
  # A failing release is reported, and the other one still made, so that what both made can
  # be compared.
  if bash "$clone/scripts/release.sh"; then
    echo "release in $clone: $((SECONDS - started)) s"
  else
    echo "FAILED: the release in $clone (see above)" >&2
    failed=1
  fi
done

echo "=== $first/dist/SHA256SUMS ==="
cat "$first/dist/SHA256SUMS"
echo "=== $second/dist/SHA256SUMS ==="
cat "$second/dist/SHA256SUMS"

if [[ $failed == 0 ]] && cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"; then
  echo "reproducible: both builds of $commit gave the same bytes"
  rm -rf "$work"
  exit 0
fi
cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS" ||
  echo "NOT reproducible: the builds of $commit differ" >&2
while read -r _ name; do
  if ! cmp -s "$first/dist/$name" "$second/dist/$name"; then
    echo "=== diffoscope $name ===" >&2
    diffoscope --no-progress "$first/dist/$name" "$second/dist/$name" >&2 || true
  fi
done <"$first/dist/SHA256SUMS"
echo "(the two trees are kept in $work)" >&2
exit 1
