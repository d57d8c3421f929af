// SPDX-License-Identifier: MIT
#include "hid/platform/windows/hid_interface_list.h"

#include <algorithm>
#include <new>

#include "hid/platform/windows/win32.h"

namespace brelmox {

namespace {

// The interface's path from its detail record: asked for the size first, then read.
bool ReadInterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& interfaceData, std::string& path) {
  DWORD needed = 0;
  SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, nullptr, 0, &needed, nullptr);
  if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return false;
  // Whole records, so the detail record is aligned as its fields need.
  std::vector<SP_DEVICE_INTERFACE_DETAIL_DATA_A> storage(
      (needed + sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) - 1) /
      sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A));
  SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail = storage.data();
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  if (!SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, detail, needed, nullptr, nullptr)) {
    return false;
  }
  // The path ends at its NUL, or at the end of what the system said it needs.
  const char* begin = detail->DevicePath;
  const char* end = reinterpret_cast<const char*>(detail) + needed;
  path.assign(begin, std::find(begin, end, '\0'));
  return true;
}

}  // namespace

std::vector<std::string> ListPresentHidInterfaces() {
  GUID hidClass;
  HidD_GetHidGuid(&hidClass);
  HDEVINFO set =
      SetupDiGetClassDevsA(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return {};
  std::vector<std::string> paths;
  try {
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof(interfaceData);
    for (DWORD index = 0;
         SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, index, &interfaceData); ++index) {
      std::string path;
      if (ReadInterfacePath(set, interfaceData, path)) paths.push_back(std::move(path));
    }
  } catch (const std::bad_alloc&) {
    // Out of memory for a record: the search ends here, as the link's own search would.
  }
  SetupDiDestroyDeviceInfoList(set);
  return paths;
}

}  // namespace brelmox
