// SPDX-License-Identifier: MIT
// The numbers of the program's resources and of the About box's controls, shared by the
// resource script and the code. (The main window's control ids are in ui/control_ids.h.)
#pragma once

#define IDD_MAIN_WINDOW 102
#define IDD_ABOUT_BOX 129
#define IDI_APP_ICON 128
#define IDC_HAND_CURSOR 136
#define IDB_MAKER_LOGO 134
#define IDB_FLASH_UNIT 135

#define IDC_ABOUT_WEB_LINK 1024
#define IDC_ABOUT_COMPANY 1025
#define IDC_ABOUT_VERSION 1027
#define IDC_ABOUT_OK 1031
