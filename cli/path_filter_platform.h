#pragma once
// A HidPlatform that shows only one interface path of the platform beneath it, so that the
// link, which takes the first matching interface, picks the device the user named with
// `--device`.

#include <string>
#include <utility>

#include "cli/forwarding_platform.h"

namespace brelmox::cli {

class PathFilterPlatform final : public ForwardingPlatform {
 public:
  PathFilterPlatform(HidPlatform& inner, std::string path)
      : ForwardingPlatform(inner), path_(std::move(path)) {}

  std::vector<std::string> EnumeratePresentInterfaces() override {
    std::vector<std::string> paths = inner().EnumeratePresentInterfaces();
    std::erase_if(paths, [this](const std::string& p) { return p != path_; });
    return paths;
  }

 private:
  std::string path_;
};

}  // namespace brelmox::cli
