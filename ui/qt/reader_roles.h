// SPDX-License-Identifier: MIT
#pragma once
// The roles screen readers are given where Qt's own would let a change go unsaid, or say too
// much with it.
//
// What Orca 43 presents of an object without the focus: a change of its name, its description
// or its text only for the object with the focus (a label's text changes never), a progress
// bar's value, and the AT-SPI "showing" of an object with the notification role. Qt 6.4 sends
// that for QAccessible::ObjectShow and gives QAccessible::Notification that role; it drops
// QAccessible::Alert, and has no announcement event. So a text that must be heard when it
// changes (SpokenLabel) has the notification role, has its text as its description, and is
// described anew and "shown" once for each change that is news, and for no other change.
//
// Orca says a notification inside a window whose role is dialog after the dialog's name and all
// its loose labels (here the eleven lines of instructions, before every status). The main
// window is the program's only top-level window, which readers call a frame: with that role
// Orca says the notification alone.

#include <QLabel>

namespace brelmox {

// Its text is also its description for readers; SetControlText (ui/qt/dialog_controls.h)
// presents each change that is news (as the session's words decide it) to them.
class SpokenLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;
};

// Gives each SpokenLabel its notification role and the main window its frame role; once per
// program, before the first of them is made (Qt keeps the first role it was given).
void InstallReaderRoles();

}  // namespace brelmox
