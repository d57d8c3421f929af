#include "ui/qt/sample_image.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <string>
#include <vector>

#include "image/image_writer.h"

namespace brelmox {
namespace {

constexpr std::string_view kDfuSuffix = " DFU";
// 120 pages: long enough to watch the bar move at the pace of a real link.
constexpr std::size_t kSamplePayloadSize = 120 * 1024;

std::vector<std::uint8_t> SamplePayload() {
  std::vector<std::uint8_t> payload(kSamplePayloadSize);
  std::uint32_t state = 0x2F7A2F7A;
  for (std::uint8_t& byte : payload) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return payload;
}

}  // namespace

QString WriteSampleImage(const QString& directory, std::string_view product) {
  const std::string name = product.ends_with(kDfuSuffix)
                               ? std::string(product.substr(0, product.size() - kDfuSuffix.size()))
                               : std::string("KV731C");
  const std::vector<std::uint8_t> payload = SamplePayload();
  const std::vector<std::uint8_t> file =
      BuildImageFile({.formatTag = "1.0", .name = name, .version = "2.00", .payload = payload});

  const QString path =
      QDir(directory).filePath(QStringLiteral("sample-%1.dfu").arg(QString::fromStdString(name)));
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size())) !=
          static_cast<qint64>(file.size())) {
    return {};
  }
  return path;
}

}  // namespace brelmox
