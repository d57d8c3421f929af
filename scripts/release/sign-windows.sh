#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Signs one Windows program or installer with Authenticode (SHA-256) through osslsigncode.
#
#   sign-windows.sh CERT.pfx IN OUT [TIMESTAMP_URL]
#
# The certificate's password is read from the environment variable BRELMOX_SIGN_PASSWORD (empty
# if unset). It reaches osslsigncode as a file readable by this user only, in a private folder
# removed on exit: never in an argument list or in the output. With TIMESTAMP_URL the signature
# gets an RFC 3161 time stamp from that server.
set -euo pipefail
if (($# < 3 || $# > 4)); then
  sed -n '6p' "$0" | sed 's/^# *//' >&2
  exit 2
fi
cert=$1 in=$2 out=$3 timestamp_url=${4-}
here=$(dirname "$0")
maker_url=$(sed -n 's/^set(BRELMOX_MAKER_WEB_URL "\(.*\)")$/\1/p' "$here/../../res/maker.cmake")

secrets=$(mktemp -d)
trap 'rm -rf "$secrets"' EXIT
(umask 077 && printf '%s' "${BRELMOX_SIGN_PASSWORD-}" >"$secrets/password")
args=(-pkcs12 "$cert" -readpass "$secrets/password" -h sha256 -n "Brelmox Updater" -i "$maker_url")
[[ -z $timestamp_url ]] || args+=(-ts "$timestamp_url")
rm -f "$out"
if ! osslsigncode sign "${args[@]}" -in "$in" -out "$out" >"$secrets/log" 2>&1; then
  # osslsigncode does not print the password; its messages are shown as they are.
  cat "$secrets/log" >&2
  echo "sign-windows: signing $in failed" >&2
  rm -f "$out"
  exit 1
fi
