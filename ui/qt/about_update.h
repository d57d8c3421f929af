// SPDX-License-Identifier: MIT
#pragma once
// The About box: the maker's logo and a flash unit (white shows the box's background), the
// program's name and version, the maker's company name and web address. Changes nothing else.

#include <QDialog>

namespace brelmox {

class AboutUpdate : public QDialog {
  Q_OBJECT

 public:
  explicit AboutUpdate(QWidget* parent = nullptr);

  // Where the pictures are drawn, in the box's client pixels.
  static constexpr QPoint kLogoAt{10, 10};
  static constexpr QPoint kFlashUnitAt{210, 20};

 private:
  void OnOkClicked();
};

}  // namespace brelmox
