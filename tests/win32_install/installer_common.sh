# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034  # its variables are for the tests that source it
# What the installer's tests share, sourced with their arguments (BUILD_DIR WINE_RUN PREFIX
# VERSION): the installer made by CPack from the optimised build into a temporary folder
# ($installer in $work), the Wine prefix's user and Start menus, and what the registry says.
set -euo pipefail
build=$1 wine_run=$2 prefix=$3 version=$4
if ! command -v makensis >/dev/null; then
  echo "SKIPPED: makensis is not installed (scripts/deps.sh installs nsis)" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$work" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
installer=$work/brelmox-updater-$version-win64.exe
[[ -f $installer ]] || { ls "$work"; fail "no installer $installer"; }
echo "installer: $(stat -c %s "$installer") bytes"

key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Brelmox Updater'
# The folder the hive's uninstall entry names; empty when the hive has no entry.
entry_location() {
  "$wine_run" "$prefix" reg query "$1\\$key" /v InstallLocation 2>/dev/null | tr -d '\r' |
    sed -n 's/.*InstallLocation[[:space:]]*REG_SZ[[:space:]]*//p'
}
unix_path() { local path=${1#C:\\}; echo "$prefix/drive_c/${path//\\//}"; }
# reg_value HIVE KEY NAME: the type and data of a value (NAME "": the key's default value);
# nothing when the key or the value is missing or the default value unset. reg prints
# "    NAME    TYPE    DATA".
reg_value() {
  local which=(/v "$3")
  [[ -z $3 ]] && which=(/ve)
  "$wine_run" "$prefix" reg query "$1\\$2" "${which[@]}" 2>/dev/null | tr -d '\r' |
    sed -n '/(value not set)$/d; s/^    .*    \(REG_[A-Z_]*\)    \(.*\)$/\1 \2/p'
}
reg_key_exists() { "$wine_run" "$prefix" reg query "$1\\$2" >/dev/null 2>&1; }

# The prefix is made on first use; the user's folders are known from then on.
"$wine_run" "$prefix" reg query 'HKCU\Software' >/dev/null
user=$(cd "$prefix/drive_c/users" && ls | grep -vx Public | head -n 1)
user_menu=$prefix/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
common_menu=$prefix/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
# Where each mode installs by default (Windows paths).
user_folder="C:\\users\\$user\\AppData\\Local\\Programs\\Brelmox Updater"
common_folder="C:\\Program Files\\Brelmox Updater"

# menu_of HIVE: the Start menu a mode's entry goes into.
menu_of() { if [[ $1 == HKCU ]]; then echo "$user_menu"; else echo "$common_menu"; fi; }

# uninstall HIVE SWITCHES...: runs the uninstaller of HIVE's install silently. It copies itself
# away and runs from there; its end is seen by what it removes, the uninstall entry last.
uninstall() {
  local hive=$1 location
  shift
  location=$(entry_location "$hive")
  [[ -n $location ]] || fail "no install in $hive to uninstall"
  "$wine_run" "$prefix" "$(unix_path "$location")/Uninstall.exe" /S "$@"
  local tries=0
  while [[ -n $(entry_location "$hive") ]]; do
    ((++tries < 600)) || fail "the uninstaller of $hive's install never removed its entry"
    sleep 0.2
  done
}

# A run that failed may have left installs behind: each test starts with none.
for hive in HKCU HKLM; do
  if [[ -n $(entry_location "$hive") ]]; then uninstall "$hive"; fi
done
