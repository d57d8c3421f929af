#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows installer with CPack from the optimised build and checks its programs (the
# system's protections on, no DLL beside the system's). Installs it silently under Wine for the
# current user and for all users, each in its default folder and in one named by /D=, and finds
# the programs, the uninstaller, the Start-menu entry and the uninstall entry where the mode puts
# them (and none where it does not), and the dialog in "Open with" for .dfu files in the mode's
# hive, the extension's default value (another program's choice) untouched; runs the installed
# brelmox.exe --version; uninstalls each and finds nothing of its own left, and the other
# program's choice still there. Then packs the zip and finds the two programs in it.
#   install_test.sh BUILD_DIR WINE_RUN PREFIX VERSION
# shellcheck source=installer_common.sh
source "$(dirname "$0")/installer_common.sh" "$@"

# The programs as packed: address space randomisation (high entropy), movable image and no
# execution from data pages; the C++ runtime, winpthread and the stack protector linked in.
for program in brelmox brelmox-updater; do
  headers=$(x86_64-w64-mingw32-objdump -p "$work/_CPack_Packages/win64/NSIS/brelmox-updater-$version-win64/bin/$program.exe")
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -q "^[[:space:]]*$flag\$" <<<"$headers" || fail "$program.exe lacks $flag"
  done
  ! grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread|libssp)' <<<"$headers" ||
    fail "$program.exe needs a DLL that is not installed"
done

extension='Software\Classes\.dfu'
progid=BrelmoxUpdater.FirmwareImage
progid_key="Software\\Classes\\$progid"
application_key='Software\Classes\Applications\brelmox-updater.exe'
# The extension's default value as another program has set it, in some cases.
others_choice=SomeOtherProgram.dfu

# open_with_check HIVE OTHER_HIVE FOLDER: the registrations in HIVE, none in OTHER_HIVE.
open_with_check() {
  local hive=$1 other_hive=$2 folder=$3
  local command="REG_SZ \"$folder\\bin\\brelmox-updater.exe\" \"%1\""
  [[ $(reg_value "$hive" "$extension\\OpenWithProgids" "$progid") == REG_NONE* ]] ||
    fail "no $progid among $hive's OpenWithProgids of .dfu"
  [[ $(reg_value "$hive" "$progid_key\\shell\\open\\command" "") == "$command" ]] ||
    fail "the open command of $progid: $(reg_value "$hive" "$progid_key\\shell\\open\\command" "")"
  [[ $(reg_value "$hive" "$application_key\\shell\\open\\command" "") == "$command" ]] ||
    fail "the program's open command in $hive"
  [[ -n $(reg_value "$hive" "$application_key\\SupportedTypes" .dfu) ]] ||
    fail "no .dfu in the program's SupportedTypes in $hive"
  ! reg_key_exists "$other_hive" "$progid_key" || fail "a $progid in $other_hive"
  ! reg_key_exists "$other_hive" "$application_key" || fail "the program's entry in $other_hive"
}

# open_with_gone HIVE: nothing of ours left in HIVE.
open_with_gone() {
  local hive=$1
  [[ -z $(reg_value "$hive" "$extension\\OpenWithProgids" "$progid") ]] ||
    fail "$progid left among $hive's OpenWithProgids"
  ! reg_key_exists "$hive" "$progid_key" || fail "$progid left in $hive"
  ! reg_key_exists "$hive" "$application_key" || fail "the program's entry left in $hive"
}

# install_case HIVE FOLDER OTHERS SWITCHES...: installs with /S SWITCHES..., expects the programs
# in FOLDER (a Windows path), the entries in HIVE's place, then uninstalls and expects nothing
# left. OTHERS "others": another program is the .dfu files' default beforehand, and stays it;
# "none": no .dfu key beforehand, and none afterwards.
install_case() {
  local hive=$1 folder=$2 others=$3 other_hive menu other_menu
  shift 3
  echo "--- /S $*"
  if [[ $hive == HKCU ]]; then
    other_hive=HKLM menu=$user_menu other_menu=$common_menu
  else
    other_hive=HKCU menu=$common_menu other_menu=$user_menu
  fi
  local target shortcut
  target=$(unix_path "$folder")
  shortcut="$menu/Brelmox Updater/Brelmox Updater.lnk"
  if [[ $others == others ]]; then
    "$wine_run" "$prefix" reg add "$hive\\$extension" /ve /d "$others_choice" /f >/dev/null
  fi
  "$wine_run" "$prefix" "$installer" /S "$@"
  # The programs alone: nothing a Windows user cannot use (manual pages, bash completion).
  local files
  files=$(cd "$target" && find . -type f | sort | tr '\n' ' ') || fail "nothing in $target"
  [[ $files == "./Uninstall.exe ./bin/brelmox-updater.exe ./bin/brelmox.exe " ]] ||
    fail "installed in $folder: $files"
  [[ -f $shortcut ]] || fail "no Start-menu entry in ${menu#"$prefix/"}"
  [[ ! -e "$other_menu/Brelmox Updater" ]] || fail "a Start-menu entry in ${other_menu#"$prefix/"}"
  local location
  location=$(entry_location "$hive")
  [[ $location == "$folder" ]] || fail "the uninstall entry in $hive names '$location'"
  [[ -z $(entry_location "$other_hive") ]] || fail "an uninstall entry in $other_hive"
  echo "installed in $folder; Start-menu entry ${shortcut#"$prefix/"}; uninstall entry in $hive"
  open_with_check "$hive" "$other_hive" "$folder"
  if [[ $others == others ]]; then
    [[ $(reg_value "$hive" "$extension" "") == "REG_SZ $others_choice" ]] ||
      fail "the .dfu files' default changed to: $(reg_value "$hive" "$extension" "")"
  else
    [[ -z $(reg_value "$hive" "$extension" "") ]] || fail "the .dfu files got a default"
  fi
  echo "in \"Open with\" for .dfu files in $hive as $progid; their default left as it was"

  local reported
  reported=$("$wine_run" "$prefix" "$target/bin/brelmox.exe" --version | tr -d '\r')
  [[ $reported == *"$version"* ]] || fail "brelmox.exe --version: $reported, expected $version"

  uninstall "$hive"
  [[ ! -e $target ]] || fail "left after uninstalling: $(cd "$target" && find .)"
  [[ ! -e "$menu/Brelmox Updater" ]] || fail "the Start-menu folder is left"
  open_with_gone "$hive"
  if [[ $others == others ]]; then
    [[ $(reg_value "$hive" "$extension" "") == "REG_SZ $others_choice" ]] ||
      fail "the other program's default for .dfu is gone"
    "$wine_run" "$prefix" reg delete "$hive\\$extension" /f >/dev/null
  else
    ! reg_key_exists "$hive" "$extension" || fail "a .dfu key is left in $hive"
  fi
  echo "uninstalled; nothing left"
}

# Wine runs every program with administrator rights, so the default there is all users.
install_case HKCU "$user_folder" others /CURRENTUSER
install_case HKLM "$common_folder" others /ALLUSERS
install_case HKCU "C:\\brelmox-install-test-$$" none /CURRENTUSER "/D=C:\\brelmox-install-test-$$"
install_case HKLM "C:\\brelmox-install-test-$$" none "/D=C:\\brelmox-install-test-$$"

# The zip holds the two static programs and nothing else.
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work" >"$work/cpack-zip.log" ||
  { cat "$work/cpack-zip.log"; exit 1; }
zipped=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' \
  "$work/brelmox-updater-$version-win64.zip")
echo "zip: $zipped"
[[ $zipped == "bin/brelmox-updater.exe bin/brelmox.exe" ]] || fail "expected the two programs in the zip"
