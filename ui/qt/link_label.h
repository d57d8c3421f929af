// SPDX-License-Identifier: MIT
#pragma once
// A link text: drawn in pure red, the hand cursor over it (and only over it), and a click
// signal. The dialogs open the maker's web page on the click. Tab reaches it, a focus frame
// shows it has the focus, and Enter or Space clicks it, as a keyboard user expects of a link.
// Screen readers see a link that their press action clicks.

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
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// Hands the maker's web address to the system's browser. A failure is not reported.
void OpenMakerWebPage();

}  // namespace brelmox
