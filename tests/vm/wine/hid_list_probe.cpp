// Lists the HID device interfaces that SetupAPI reports, one line each: path, vendor and product
// ids, and the product string. Proves that a Windows program under Wine reaches the guest
// kernel's hidraw nodes.
#include <windows.h>
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Walks the HID interfaces that are present and prints a line for each, then an end marker. main
// fetches each interface's path, describe opens it and queries ids and strings, and narrow turns
// those into ASCII for printf, with '?' for anything else. A device that cannot be opened still
// gets a line with its error code, and the walk goes on.
std::string narrow(const wchar_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

void describe(const char* path) {
  // Access 0 asks for neither reading nor writing, which is enough for the attribute and string
  // queries below.
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("HID: %s (cannot open: %lu)\n", path, GetLastError());
    return;
  }
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  wchar_t product[130] = {};
  wchar_t manufacturer[130] = {};
  HidD_GetAttributes(file, &attributes);
  // The length is in bytes, not characters: 130 two-byte characters make 260.
  HidD_GetProductString(file, product, sizeof product);
  HidD_GetManufacturerString(file, manufacturer, sizeof manufacturer);
  std::printf("HID: %s vid=%04x pid=%04x manufacturer=\"%s\" product=\"%s\"\n", path,
              attributes.VendorID, attributes.ProductID, narrow(manufacturer).c_str(),
              narrow(product).c_str());
  CloseHandle(file);
}

}  // namespace

int main() {
  GUID guid;
  HidD_GetHidGuid(&guid);
  HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return 1;
  SP_DEVICE_INTERFACE_DATA item{};
  item.cbSize = sizeof item;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &item); ++i) {
    DWORD size = 0;
    // Without a buffer this call fails as intended and only reports the size needed.
    SetupDiGetDeviceInterfaceDetailA(set, &item, nullptr, 0, &size, nullptr);
    std::vector<char> buffer(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    // Takes the size of the fixed structure, not of the buffer, whose length goes in separately.
    detail->cbSize = sizeof *detail;
    if (SetupDiGetDeviceInterfaceDetailA(set, &item, detail, size, nullptr, nullptr))
      describe(detail->DevicePath);
  }
  SetupDiDestroyDeviceInfoList(set);
  std::printf("HID: end of list\n");
  return 0;
}
