// SPDX-License-Identifier: MIT
#pragma once
// The system's tree of device nodes, read through SetupAPI and the configuration manager.

#include "hid/platform/windows/device_tree.h"

namespace brelmox {

class SystemDeviceTree final : public DeviceTree {
 public:
  std::string NodeOfInterface(const std::string& interfacePath) override;
  std::string Parent(const std::string& node) override;
  std::vector<std::string> LocationPaths(const std::string& node) override;
  std::string LocationInformation(const std::string& node) override;
};

}  // namespace brelmox
