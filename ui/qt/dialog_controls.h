// SPDX-License-Identifier: MIT
#pragma once
// Builds a dialog's controls from its template and reads and writes them by control id. Each
// control's objectName is its id ("1001"), so tests and the dialogs find it by number.

#include <QWidget>
#include <string_view>

#include "ui/dialog_templates.h"
#include "ui/qt/dialog_units.h"

namespace brelmox {

// Creates the control of a template row as a child of `dialog`, at its rectangle in pixels.
QWidget* CreateControl(const ControlTemplate& control, QWidget* dialog, DialogBaseUnits units);

// The control with this id among the dialog's children; nullptr when there is none.
QWidget* ControlById(const QWidget* dialog, int id);

// Replaces a control's text with 8-bit text in the system's encoding. The exact text is kept
// in the control's "controlText" property; the screen shows it with each CR LF as one line
// break, and never as rich text (device strings and paths are shown as they are). `news`: a
// text readers are told of (a SpokenLabel) presents the change to them.
void SetControlText(QWidget* control, std::string_view text, bool news = false);
// The exact text last set on a control.
QByteArray ControlText(const QWidget* control);

// What screen readers call a control whose own text does not say what it is. A text so named
// carries its changing text as its description, so a reader gets both, and each change is
// sent to it as a description change.
void NameForScreenReaders(QWidget* control, const QString& name);

}  // namespace brelmox
