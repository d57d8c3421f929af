// SPDX-License-Identifier: MIT
#pragma once
// Image files for tests and benches: payloads whose bytes tell where they lie, files written with
// the image writer, and a temporary folder that goes away with its user.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_writer.h"

namespace brelmox::test {

// A payload whose every byte tells where it lies, so a misplaced byte shows.
inline std::vector<std::uint8_t> PositionalPayload(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Writes `bytes` as the whole file at `path`; false when the file could not be written.
inline bool WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Writes the image file the image writer makes of `contents`; returns the path.
inline std::string WriteImageFile(const std::filesystem::path& path,
                                  const ImageContents& contents) {
  WriteBytes(path, BuildImageFile(contents));
  return path.string();
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix) {
    static std::atomic<int> counter{0};
    path_ =
        std::filesystem::temp_directory_path() /
        (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ImageShape {
  std::string name;  // the model named in the header
  std::uint32_t payloadBytes;
};

// An image file of `shape` with a positional payload, in a fresh temporary folder.
class TempImage {
  TempFolder folder_{"brelmox-e2e"};  // declared first: it holds the file written below

 public:
  explicit TempImage(const ImageShape& shape)
      : payload(PositionalPayload(shape.payloadBytes)),
        path(WriteImageFile(folder_ / "image.dfu", {"0.3", shape.name, "V1.0", payload})) {}
  // The payload as the device must hold it: filled to whole pages with 0xFF.
  std::vector<std::uint8_t> PageFilled() const {
    std::vector<std::uint8_t> filled = payload;
    filled.resize((payload.size() + 1023) / 1024 * 1024, 0xFF);
    return filled;
  }

  std::vector<std::uint8_t> payload;
  std::string path;
};

}  // namespace brelmox::test
