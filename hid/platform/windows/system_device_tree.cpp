// SPDX-License-Identifier: MIT
#include "hid/platform/windows/system_device_tree.h"

#include <algorithm>
#include <optional>

#include "hid/platform/windows/win32.h"

namespace brelmox {

namespace {

// The node of an instance id; nothing when the system knows no such node now.
std::optional<DEVINST> Locate(const std::string& node) {
  DEVINST instance = 0;
  std::string id = node;
  if (CM_Locate_DevNodeA(&instance, id.data(), CM_LOCATE_DEVNODE_NORMAL) != CR_SUCCESS) {
    return std::nullopt;
  }
  return instance;
}

std::string IdOf(DEVINST instance) {
  char id[MAX_DEVICE_ID_LEN + 1] = {};
  if (CM_Get_Device_IDA(instance, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
  return std::string(id, std::find(id, id + MAX_DEVICE_ID_LEN, '\0'));
}

// A text property of the node (REG_SZ or REG_MULTI_SZ) as the bytes the system gave, with a
// NUL added so that a property without its own end still ends; nothing when it is missing.
std::optional<std::vector<char>> TextProperty(const std::string& node, ULONG property) {
  const std::optional<DEVINST> instance = Locate(node);
  if (!instance) return std::nullopt;
  ULONG type = 0;
  ULONG size = 0;
  if (CM_Get_DevNode_Registry_PropertyA(*instance, property, &type, nullptr, &size, 0) !=
          CR_BUFFER_SMALL ||
      size == 0) {
    return std::nullopt;
  }
  std::vector<char> bytes(size + 2, '\0');
  if (CM_Get_DevNode_Registry_PropertyA(*instance, property, &type, bytes.data(), &size, 0) !=
          CR_SUCCESS ||
      (type != REG_SZ && type != REG_MULTI_SZ)) {
    return std::nullopt;
  }
  bytes.resize(std::min<std::size_t>(size, bytes.size() - 2) + 2);
  return bytes;
}

}  // namespace

std::string SystemDeviceTree::NodeOfInterface(const std::string& interfacePath) {
  HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  if (set == INVALID_HANDLE_VALUE) return {};
  std::string node;
  SP_DEVICE_INTERFACE_DATA interfaceData{};
  interfaceData.cbSize = sizeof(interfaceData);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(device);
  // Opening the interface puts its device into the set, as the set's only member.
  if (SetupDiOpenDeviceInterfaceA(set, interfacePath.c_str(), 0, &interfaceData) &&
      SetupDiEnumDeviceInfo(set, 0, &device)) {
    node = IdOf(device.DevInst);
  }
  SetupDiDestroyDeviceInfoList(set);
  return node;
}

std::string SystemDeviceTree::Parent(const std::string& node) {
  const std::optional<DEVINST> instance = Locate(node);
  DEVINST parent = 0;
  if (!instance || CM_Get_Parent(&parent, *instance, 0) != CR_SUCCESS) return {};
  return IdOf(parent);
}

std::vector<std::string> SystemDeviceTree::LocationPaths(const std::string& node) {
  const std::optional<std::vector<char>> bytes = TextProperty(node, CM_DRP_LOCATION_PATHS);
  std::vector<std::string> paths;
  if (!bytes) return paths;
  // One path after the other, each ending at its NUL; an empty one ends the list.
  for (auto begin = bytes->begin(); begin != bytes->end() && *begin != '\0';) {
    const auto end = std::find(begin, bytes->end(), '\0');
    paths.emplace_back(begin, end);
    begin = end == bytes->end() ? end : end + 1;
  }
  return paths;
}

std::string SystemDeviceTree::LocationInformation(const std::string& node) {
  const std::optional<std::vector<char>> bytes = TextProperty(node, CM_DRP_LOCATION_INFORMATION);
  if (!bytes) return {};
  return std::string(bytes->begin(), std::find(bytes->begin(), bytes->end(), '\0'));
}

}  // namespace brelmox
