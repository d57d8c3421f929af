// SPDX-License-Identifier: MIT
#include "ui/qt/sample_image.h"

#include <QDir>
#include <QFile>

#include "image/sample_image.h"

namespace brelmox {

// Builds the sample image in memory and writes it under its own file name, replacing an existing
// file; a short write counts as a failure just as a failed open does.
QString WriteSampleImage(const QString& directory, std::string_view product) {
  const SampleImage sample = MakeSampleImage(product);
  const QString path = QDir(directory).filePath(QString::fromStdString(sample.fileName));
  QFile out(path);
  const auto size = static_cast<qint64>(sample.bytes.size());
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(reinterpret_cast<const char*>(sample.bytes.data()), size) != size) {
    return {};
  }
  return path;
}

}  // namespace brelmox
