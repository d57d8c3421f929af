// SPDX-License-Identifier: MIT
#pragma once
// A link text: drawn in pure red, the hand cursor over it (and only over it), and a click
// signal. The dialogs open the maker's web page on the click. Screen readers see a link that
// their press action clicks.

#include <QLabel>

namespace brelmox {

class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// Hands the maker's web address to the system's browser. A failure is not reported.
void OpenMakerWebPage();

}  // namespace brelmox
