#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installer's two modes meeting, silently under Wine: an install for all users made over
# one for the current user (and the other way round) keeps it beside itself, or with
# /REPLACEOTHER removes it first (and stops when it cannot); the uninstaller, of either mode,
# leaves the user's update logs unless given /REMOVELOGS, and then removes only the logs the
# program writes.
#   scopes_test.sh BUILD_DIR WINE_RUN PREFIX VERSION
# shellcheck source=installer_common.sh
source "$(dirname "$0")/installer_common.sh" "$@"

# present HIVE FOLDER: the programs in FOLDER, the mode's Start-menu entry, HIVE's uninstall
# entry naming FOLDER.
present() {
  local target
  target=$(unix_path "$2")
  [[ -f $target/bin/brelmox-updater.exe && -f $target/Uninstall.exe ]] || fail "nothing in $2"
  [[ -f "$(menu_of "$1")/Brelmox Updater/Brelmox Updater.lnk" ]] ||
    fail "no Start-menu entry for $1's install"
  [[ $(entry_location "$1") == "$2" ]] || fail "$1's uninstall entry names '$(entry_location "$1")'"
}
# absent HIVE FOLDER: none of that.
absent() {
  [[ ! -e $(unix_path "$2") ]] || fail "left in $2: $(cd "$(unix_path "$2")" && find .)"
  [[ ! -e "$(menu_of "$1")/Brelmox Updater" ]] || fail "a Start-menu entry left for $1's install"
  [[ -z $(entry_location "$1") ]] || fail "an uninstall entry left in $1"
}
install() { "$wine_run" "$prefix" "$installer" /S "$@"; }

echo "--- the other mode's install kept beside, or replaced"
install /CURRENTUSER
install /ALLUSERS
present HKCU "$user_folder"
present HKLM "$common_folder"
echo "for all users over the current user's: both kept"
install /CURRENTUSER /REPLACEOTHER
present HKCU "$user_folder"
absent HKLM "$common_folder"
echo "for the current user with /REPLACEOTHER: the install for all users removed"
install /ALLUSERS /REPLACEOTHER
present HKLM "$common_folder"
absent HKCU "$user_folder"
echo "for all users with /REPLACEOTHER: the current user's install removed"
uninstall HKLM
absent HKLM "$common_folder"
# An entry whose install is gone (its folder deleted by hand) cannot be removed: the installer
# stops, says so by its exit code and installs nothing.
"$wine_run" "$prefix" reg add "HKLM\\$key" /v InstallLocation /d 'C:\gone' /f >/dev/null
code=0
install /CURRENTUSER /REPLACEOTHER || code=$?
"$wine_run" "$prefix" reg delete "HKLM\\$key" /f >/dev/null
[[ $code == 2 ]] || fail "an install that cannot be removed: exit code $code, expected 2"
absent HKCU "$user_folder"
echo "an install for all users that cannot be removed: stopped with exit code 2, nothing installed"

echo "--- the user's update logs"
logs=$prefix/drive_c/users/$user/AppData/Local/Brelmox\ Updater/logs
log_name=update-20261216-221005-1.log
mkdir -p "$logs"
echo "a log" >"$logs/$log_name"
echo "the user's own" >"$logs/notes.txt"
install /CURRENTUSER
uninstall HKCU
[[ -f $logs/$log_name && -f $logs/notes.txt ]] || fail "the logs went with the uninstall"
echo "uninstalled silently: the logs kept"
install /ALLUSERS
uninstall HKLM /REMOVELOGS
[[ ! -e $logs/$log_name ]] || fail "the log stayed with /REMOVELOGS"
[[ -f $logs/notes.txt ]] || fail "a file the program did not write went with the logs"
echo "uninstalled for all users with /REMOVELOGS: the user's log removed, the other file kept"
rm "$logs/notes.txt"
echo "a log" >"$logs/$log_name"
install /CURRENTUSER
uninstall HKCU /REMOVELOGS
[[ ! -e ${logs%/logs} ]] || fail "left of the logs: $(cd "${logs%/logs}" && find .)"
echo "uninstalled with /REMOVELOGS: the logs and their folders removed"
