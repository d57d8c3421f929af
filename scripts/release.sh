#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes every release artefact of the checked-out commit into dist/, from fresh build trees:
# the Debian package and its debug symbols, the Windows installer and zip, the page as a zip,
# the bill of materials (SPDX 2.3 JSON, checked against the format's rules) and SHA256SUMS over
# all of them; then prints each file with its checksum. The same commit gives the same bytes in
# any folder at any time (scripts/release-check.sh shows it).
#
#   scripts/release.sh [--allow-dirty] [--maker-key PUB.pem]... [--catalog FOLDER] [--sign-windows CERT.pfx [--timestamp-url URL]]
#
# --maker-key builds the maker's public key (PEM) into every program and the page, as
# BRELMOX_MAKER_KEY_1, a second one as BRELMOX_MAKER_KEY_2 (see docs/maker-catalog.md).
# --catalog puts a signed catalog folder (catalog.json, catalog.json.sig and its images, as
# `brelmox catalog make` leaves it) beside the page in the web zip; it needs --maker-key.
# --sign-windows signs both Windows programs and the installer with Authenticode (SHA-256,
# osslsigncode), after the unsigned files and their SHA256SUMS are written; the password of the
# certificate is read from the environment variable BRELMOX_SIGN_PASSWORD (empty if unset),
# never from the command line. The signed installer and zip go to dist/signed/, their checksums
# to dist/SHA256SUMS-signed. --timestamp-url adds an RFC 3161 time stamp from that server.
# --allow-dirty builds a tree with uncommitted changes (for trying the script; such a build is
# not the commit's release).
set -euo pipefail
cd "$(dirname "$0")/.."

# The presets each artefact is built with.
windows_preset=windows-release
package_preset=package
web_preset=wasm

usage() {
  sed -n '9p' "$0" | sed 's/^# *//' >&2
  exit 2
}
sign_cert=""
timestamp_url=""
allow_dirty=0
maker_keys=()
catalog_dir=""
while (($#)); do
  case $1 in
  --maker-key) (($# >= 2)) || usage; maker_keys+=("$(realpath -- "$2")"); shift 2 ;;
  --catalog) (($# >= 2)) || usage; catalog_dir=$(realpath -- "$2"); shift 2 ;;
  --sign-windows) (($# >= 2)) || usage; sign_cert=$(realpath -- "$2"); shift 2 ;;
  --timestamp-url) (($# >= 2)) || usage; timestamp_url=$2; shift 2 ;;
  --allow-dirty) allow_dirty=1; shift ;;
  -h | --help) usage ;;
  *) echo "release: unknown argument: $1" >&2; usage ;;
  esac
done
if [[ -n $sign_cert && ! -r $sign_cert ]]; then
  echo "release: cannot read the certificate $sign_cert" >&2
  exit 2
fi
if ((${#maker_keys[@]} > 2)); then
  echo "release: at most two --maker-key" >&2
  exit 2
fi
if [[ -n $catalog_dir ]]; then
  for file in catalog.json catalog.json.sig; do
    if [[ ! -f $catalog_dir/$file ]]; then
      echo "release: $catalog_dir holds no $file (brelmox catalog make FOLDER --key KEY.pem)" >&2
      exit 2
    fi
  done
  if ((${#maker_keys[@]} == 0)); then
    echo "release: --catalog needs --maker-key: a page built with no maker key reads no catalog" >&2
    exit 2
  fi
fi
if [[ -n $timestamp_url && -z $sign_cert ]]; then
  echo "release: --timestamp-url needs --sign-windows" >&2
  exit 2
fi

missing=()
for tool in cmake ninja cpack dpkg-deb zip unzip x86_64-w64-mingw32-g++-posix makensis emcc node \
  /usr/bin/python3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
/usr/bin/python3 -c 'import jsonschema' 2>/dev/null || missing+=("python3-jsonschema")
[[ -z $sign_cert ]] || command -v osslsigncode >/dev/null || missing+=(osslsigncode)
if ((${#missing[@]})); then
  echo "release: missing: ${missing[*]} (bash scripts/deps.sh installs them)" >&2
  exit 1
fi

if [[ $allow_dirty == 0 && -n $(git status --porcelain) ]]; then
  echo "release: the tree has uncommitted changes (git status); commit them, or pass --allow-dirty" >&2
  exit 1
fi

# Everything the build stamps takes its time from the last commit; archives hold files in name
# order with fixed owners and modes.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
commit=$(git rev-parse HEAD)
jobs=${BRELMOX_RELEASE_JOBS:-$(nproc)}

build_root=build/dist
rm -rf "$build_root" dist
mkdir -p "$build_root" dist
log_dir=$build_root/logs
mkdir -p "$log_dir"

# The maker's keys as every build's configuration takes them.
key_options=()
for slot in "${!maker_keys[@]}"; do
  key_options+=("-DBRELMOX_MAKER_KEY_$((slot + 1))=${maker_keys[slot]}")
done

# Configures PRESET into build/dist/PRESET and builds the given targets; the output goes to a
# log that is shown when a step fails.
build() {
  local preset=$1 dir=$build_root/$1 log=$log_dir/$1.log
  shift
  echo "release: building $preset (log: $log)"
  if ! { cmake --preset "$preset" -B "$dir" "${key_options[@]}" &&
    cmake --build "$dir" -j "$jobs" --target "$@"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "release: the $preset build failed (log: $log)" >&2
    exit 1
  fi
}

# Runs CPack in a build tree.
package() {
  local dir=$build_root/$1 log=$log_dir/$1-cpack.log
  if ! (cd "$dir" && cpack) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "release: packaging $1 failed (log: $log)" >&2
    exit 1
  fi
}

# Writes the zip ARCHIVE from the folder TREE: entries in name order, every time the commit's,
# no owners or extra fields.
zip_tree() {
  local tree=$1 archive
  archive=$(realpath -m -- "$2")
  find "$tree" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
  rm -f "$archive"
  (cd "$tree" && find . -mindepth 1 -printf '%P\n' | sort | zip -X -D -q -9 "$archive" -@)
}

# The Debian package again through dpkg-deb, which orders its files by name and stamps the
# archive and every file with SOURCE_DATE_EPOCH.
repack_deb() {
  local deb=$1 tree
  tree=$(mktemp -d "$build_root/deb.XXXXXX")
  dpkg-deb --raw-extract "$deb" "$tree/root"
  dpkg-deb --root-owner-group --build "$tree/root" "$deb" >/dev/null
  rm -rf "$tree"
}

# The Debian package and its debug symbols.
build "$package_preset" brelmox brelmox-updater
package "$package_preset"
for deb in "$build_root/$package_preset"/brelmox-updater_*.deb \
  "$build_root/$package_preset"/brelmox-updater-dbgsym_*.ddeb; do
  repack_deb "$deb"
  cp "$deb" dist/
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_root/$package_preset/CMakeCache.txt")

# The Windows installer and zip: the zip is written again in name order.
build "$windows_preset" brelmox brelmox-updater
package "$windows_preset"
windows_dir=$build_root/$windows_preset
win_name=brelmox-updater-$version-win64
cp "$windows_dir/$win_name.exe" dist/
win_tree=$(mktemp -d "$build_root/zip.XXXXXX")
unzip -q "$windows_dir/$win_name.zip" -d "$win_tree"
zip_tree "$win_tree" "dist/$win_name.zip"
rm -rf "$win_tree"

# The page: its folder as a zip with one top folder, and the catalog's folder in it when given.
build "$web_preset" brelmox_core
web_name=brelmox-updater-$version-web
web_tree=$(mktemp -d "$build_root/web.XXXXXX")
cp -r "$build_root/$web_preset/web/page" "$web_tree/$web_name"
# Of the catalog's folder only the catalog, its signature and the images it lists (no notes, no
# key that may lie there), none of them in place of a file of the page.
if [[ -n $catalog_dir ]]; then
  /usr/bin/python3 -c 'import json, sys
print("catalog.json\ncatalog.json.sig")
for image in json.load(open(sys.argv[1]))["images"]:
    print(image["file"])' "$catalog_dir/catalog.json" >"$build_root/catalog-files"
  while read -r file; do
    if [[ $file == /* || /$file/ == */../* || ! -f $catalog_dir/$file || -e $web_tree/$web_name/$file ]]; then
      echo "release: the catalog's $file is missing, outside its folder or a file of the page" >&2
      exit 1
    fi
    install -D -m 644 "$catalog_dir/$file" "$web_tree/$web_name/$file"
  done <"$build_root/catalog-files"
fi
chmod -R u=rwX,go=rX "$web_tree"
zip_tree "$web_tree" "dist/$web_name.zip"
rm -rf "$web_tree"

# The checksums, written once before the bill of materials and once with it.
write_sums() {
  (cd dist && find . -maxdepth 1 -type f ! -name 'SHA256SUMS*' -printf '%P\n' | sort |
    xargs -d '\n' sha256sum --) >"$build_root/SHA256SUMS"
  mv "$build_root/SHA256SUMS" dist/SHA256SUMS
}
write_sums

# The bill of materials, from the artefacts and the build trees they came from.
sbom=dist/brelmox-updater-$version.spdx.json
/usr/bin/python3 scripts/release/sbom.py --dist dist --output "$sbom" --version "$version" \
  --commit "$commit" --source-dir . \
  --deb-build "$build_root/$package_preset" --windows-build "$windows_dir" \
  --web-build "$build_root/$web_preset"
/usr/bin/python3 scripts/release/spdx_check.py "$sbom"

write_sums

echo
echo "Release $version ($commit, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH) in $(realpath dist):"
while read -r sum name; do
  printf '  %s  %s\n' "$sum" "$(realpath "dist/$name")"
done <dist/SHA256SUMS
echo "  checksums: $(realpath dist/SHA256SUMS)"

[[ -n $sign_cert ]] || exit 0

# Signing: both programs inside the installer and the zip, and the installer itself
# (scripts/release/sign-windows.sh reads the password from BRELMOX_SIGN_PASSWORD).
sign() {
  bash scripts/release/sign-windows.sh "$sign_cert" "$1" "$2" "$timestamp_url"
}
mkdir -p dist/signed
# The installer made again from CPack's own script, over the signed programs.
nsis_dir=$windows_dir/_CPack_Packages/win64/NSIS
for program in "$nsis_dir/$win_name"/bin/*.exe; do
  sign "$program" "$program.signed"
  mv "$program.signed" "$program"
done
if ! (cd "$nsis_dir" && makensis -NOCONFIG project.nsi) >"$log_dir/makensis-signed.log" 2>&1; then
  tail -n 40 "$log_dir/makensis-signed.log" >&2
  echo "release: the signed installer could not be made" >&2
  exit 1
fi
sign "$nsis_dir/$win_name.exe" "dist/signed/$win_name.exe"
signed_tree=$(mktemp -d "$build_root/zip.XXXXXX")
unzip -q "dist/$win_name.zip" -d "$signed_tree"
cp "$nsis_dir/$win_name"/bin/*.exe "$signed_tree/bin/"
zip_tree "$signed_tree" "dist/signed/$win_name.zip"
rm -rf "$signed_tree"
(cd dist && sha256sum -- "signed/$win_name.exe" "signed/$win_name.zip") >dist/SHA256SUMS-signed

echo "Signed (Authenticode, SHA-256${timestamp_url:+, time-stamped}):"
while read -r sum name; do
  printf '  %s  %s\n' "$sum" "$(realpath "dist/$name")"
done <dist/SHA256SUMS-signed
echo "  checksums: $(realpath dist/SHA256SUMS-signed)"
