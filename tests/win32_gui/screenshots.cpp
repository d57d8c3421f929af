// SPDX-License-Identifier: MIT
// Saves pictures of the Windows dialogs for the README, under Wine: the main window at start,
// in mid-update with the simulated flash unit, after success, after an image file was dropped
// on it, the message box of a refused file, and the About box, each as a
// 24-bit BMP with its frame (scripts/win32_screenshots.sh turns them into PNG files). Not a test.
// SUFFIX, when given, ends each file's name (the script takes a second set at 144 DPI).
//   win32_screenshots.exe FOLDER [SUFFIX]

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/win32_gui/win32_harness.h"

namespace {

using brelmox::test::MainWindowRunner;
using brelmox::test::WaitUntil;

// The window with its frame as the screen shows it, written as a bottom-up 24-bit BMP.
bool Save(HWND window, const std::string& folder, const std::string& name) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(300);  // lets the window's thread finish painting
  RECT frame{};
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 24;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(copy, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(copy, target);
  BitBlt(copy, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
  GdiFlush();
  const DWORD stride = static_cast<DWORD>((width * 3 + 3) & ~3);
  const DWORD imageSize = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + imageSize;
  const std::string path = folder + "\\" + name + ".bmp";
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&format.bmiHeader), sizeof format.bmiHeader);
  out.write(static_cast<const char*>(bits), imageSize);
  SelectObject(copy, old);
  DeleteObject(target);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  std::printf("%s\n", path.c_str());
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::string suffix = argc > 2 ? argv[2] : "";
  const std::string image = brelmox::test::WriteImage("kv874c-2.00.dfu", "KV874C", 10);
  bool ok = true;
  {
    MainWindowRunner w;
    w.Start();
    ok &= Save(w.Window(), folder, "win32-main-window-start" + suffix);
  }
  {
    MainWindowRunner w;
    brelmox::SimUpdateDeviceFaults holding;
    holding.holdAnswers = true;
    w.Plug(holding);
    w.Start();
    WaitUntil([&] { return w.Text(1003) != "disconnect"; });
    w.chosenFile = image;
    w.Click(1001);
    WaitUntil([&] { return w.Enabled(1002); });
    w.Click(1002);
    WaitUntil([&] { return !w.Enabled(1001); });
    // About half of the image: the device answers until it holds 5 of the 10 pages.
    WaitUntil([&] {
      w.device->ReleaseHeldAnswers();
      return w.device->Model().Pages().size() >= 5 * 1024;
    });
    WaitUntil([&] { return w.Bar() >= 40; });
    ok &= Save(w.Window(), folder, "win32-main-window-updating" + suffix);
    WaitUntil([&] {
      w.device->ReleaseHeldAnswers();
      return w.Text(1008) == "Updated successfully.";
    });
    WaitUntil([&] { return w.Bar() == 100 && w.Enabled(1001); });
    ok &= Save(w.Window(), folder, "win32-main-window-success" + suffix);
  }
  {
    MainWindowRunner w;
    w.Plug();
    w.Start();
    WaitUntil([&] { return w.Text(1003) != "disconnect"; });
    w.Drop({image});
    WaitUntil([&] { return w.Enabled(1002); });
    ok &= Save(w.Window(), folder, "win32-main-window-dropped" + suffix);
  }
  {
    // The program's file is chosen once the window is up; a damaged one opens the message box.
    MainWindowRunner w;
    w.openFile = brelmox::test::WriteImage("damaged.dfu", "KV874C", 2, /*corrupt=*/true);
    w.Start();
    ok &= Save(w.WaitForOtherWindow(), folder, "win32-message-box-refused" + suffix);
  }
  {
    MainWindowRunner w;
    w.Start();
    w.Click(1015);
    ok &= Save(w.WaitForOtherWindow(), folder, "win32-about-box" + suffix);
  }
  return ok ? 0 : 1;
}
