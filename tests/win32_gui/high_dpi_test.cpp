// SPDX-License-Identifier: MIT
// The Windows dialogs at 96, 120, 144 and 192 DPI under Wine: every static text and button
// caption of the main window and the About box, measured with the control's own font, fits
// the control's client area; and the scaling of the About box's pictures. Wine reads the DPI once
// when a process starts, so for each value this program sets it in its Wine prefix (one of its own:
// the value is the user's, and other tests must not see it change) and starts itself again to open
// the dialogs and measure them.
//   win32_high_dpi_tests.exe                    the tests
//   win32_high_dpi_tests.exe --measure FILE     one measuring run at the prefix's DPI

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "res/win/resource_ids.h"
#include "session/status_texts.h"
#include "tests/win32_gui/win32_harness.h"
#include "ui/control_ids.h"
#include "ui/win32/picture_scaling.h"

namespace brelmox {
namespace {

using test::MainWindowRunner;
using test::WaitUntil;

constexpr std::string_view kMeasureSwitch = "--measure";

// One text measured in its control, in pixels: what it needs and what the control gives.
struct Fit {
  std::string window;
  int id = 0;
  SIZE need{};
  SIZE have{};
  std::string text;
};

// --- The measuring run ---

// The size a control's text takes drawn with the control's font: a button's caption on one
// line inside its raised edge, a static text broken into lines at the control's width as the
// static control breaks it (a word longer than the width makes the text wider than it).
Fit Measure(HWND control, const std::string& window) {
  Fit fit{window, GetDlgCtrlID(control), {}, {}, test::WindowText(control)};
  RECT client{};
  GetClientRect(control, &client);
  fit.have = {client.right, client.bottom};
  HDC surface = GetDC(control);
  auto font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(surface, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  if (test::ClassOf(control) == "Button") {
    GetTextExtentPoint32A(surface, fit.text.c_str(), static_cast<int>(fit.text.size()), &fit.need);
    fit.need.cx += 2 * GetSystemMetrics(SM_CXEDGE);
    fit.need.cy += 2 * GetSystemMetrics(SM_CYEDGE);
  } else {
    UINT format = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS;
    if (GetWindowLongA(control, GWL_STYLE) & SS_NOPREFIX) format |= DT_NOPREFIX;
    RECT text{0, 0, client.right, 0};
    DrawTextA(surface, fit.text.c_str(), static_cast<int>(fit.text.size()), &text, format);
    fit.need = {text.right, text.bottom};
  }
  SelectObject(surface, old);
  ReleaseDC(control, surface);
  return fit;
}

// Every static text and button of a window that has a text.
void MeasureAll(HWND window, const std::string& name, std::vector<Fit>& fits) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::string kind = test::ClassOf(child);
    if ((kind == "Static" || kind == "Button") && !test::WindowText(child).empty()) {
      fits.push_back(Measure(child, name));
    }
  }
}

// The widest blank between the ink of a control's text, in pixels, and the width of a space in
// its font: a tab between two words shows as a gap at least that wide.
std::pair<int, int> WidestGap(HWND control) {
  RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  RECT client{};
  GetClientRect(control, &client);
  HDC surface = GetDC(control);
  const COLORREF background = GetPixel(surface, client.right - 1, 0);
  int widest = 0;
  int blank = 0;
  bool inked = false;
  for (int x = 0; x < client.right; ++x) {
    bool ink = false;
    for (int y = 0; y < client.bottom && !ink; ++y) ink = GetPixel(surface, x, y) != background;
    if (ink) {
      if (inked) widest = std::max(widest, blank);
      inked = true;
      blank = 0;
    } else {
      ++blank;
    }
  }
  const HGDIOBJ oldFont =
      SelectObject(surface, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE space{};
  GetTextExtentPoint32A(surface, " ", 1, &space);
  SelectObject(surface, oldFont);
  ReleaseDC(control, surface);
  return {widest, space.cx};
}

// Opens the main window with a flash unit connected and measures it, then its status line
// with each text it can show, then the About box. Writes the DPI and one line for each text
// into the file `resultPath`.
int MeasuringRun(const char* resultPath) {
  std::vector<Fit> fits;
  MainWindowRunner w;
  w.Plug();
  w.Start();
  WaitUntil([&] {
    const std::string device = w.Text(control::kDeviceText);
    return !device.empty() && device != status_text::kDisconnect;
  });
  MeasureAll(w.Window(), "main", fits);
  const std::string longestUpdating = std::string(status_text::kUpdating) + "100.0%";
  for (std::string_view status :
       {std::string_view(longestUpdating), status_text::kUpdated, status_text::kResetDevice,
        status_text::kErrorAnswer, status_text::kTimeOut}) {
    SetWindowTextA(w.Item(control::kStatusLine), std::string(status).c_str());
    fits.push_back(Measure(w.Item(control::kStatusLine), "main"));
  }
  SetWindowTextA(w.Item(control::kFirmwareText), "KV874C\t2.00");
  const auto [gap, space] = WidestGap(w.Item(control::kFirmwareText));
  w.Click(control::kAbout);
  HWND about = w.WaitForOtherWindow();
  MeasureAll(about, "about", fits);

  std::ofstream out(resultPath);
  HDC screen = GetDC(nullptr);
  out << "dpi " << GetDeviceCaps(screen, LOGPIXELSY) << "\n";
  ReleaseDC(nullptr, screen);
  out << "gap " << gap << ' ' << space << "\n";
  // One line for each text, its line breaks and tabs shown as \n and \t.
  for (const Fit& fit : fits) {
    out << fit.window << ' ' << fit.id << ' ' << fit.need.cx << ' ' << fit.need.cy << ' '
        << fit.have.cx << ' ' << fit.have.cy << ' ';
    for (char c : fit.text) {
      if (c == '\n') out << "\\n";
      if (c == '\t') out << "\\t";
      if (c != '\n' && c != '\t' && c != '\r') out << c;
    }
    out << "\n";
  }
  out.close();
  return out ? 0 : 1;
}

// --- The tests ---

// Sets the DPI the next Wine process starts with (the user's setting, which Wine reads before
// the machine's).
void SetPrefixDpi(DWORD dpi) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                           sizeof dpi),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Runs this program's measuring run and returns what it wrote into its file, read once the run
// has ended; `exitCode` gets the run's exit code.
std::string RunMeasuring(int dpi, DWORD& exitCode) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::filesystem::path result =
      std::filesystem::temp_directory_path() /
      (std::to_string(GetCurrentProcessId()) + "-dpi-" + std::to_string(dpi) + ".txt");
  std::string commandLine = "\"" + std::string(path) + "\" " + std::string(kMeasureSwitch) + " \"" +
                            result.string() + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return {};
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream in(result);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  std::error_code ignored;
  std::filesystem::remove(result, ignored);
  return text.str();
}

class Win32HighDpi : public testing::TestWithParam<int> {};

TEST_P(Win32HighDpi, EveryTextFitsItsControl) {
  const int dpi = GetParam();
  SetPrefixDpi(static_cast<DWORD>(dpi));
  DWORD exitCode = 1;
  std::istringstream output(RunMeasuring(dpi, exitCode));
  ASSERT_EQ(exitCode, 0u);

  std::string word;
  int shownDpi = 0;
  output >> word >> shownDpi;
  ASSERT_EQ(word, "dpi");
  ASSERT_EQ(shownDpi, dpi) << "Wine did not start the dialogs at the DPI set";
  // The firmware text's tab keeps model and version apart.
  int gap = 0;
  int space = 0;
  output >> word >> gap >> space;
  ASSERT_EQ(word, "gap");
  EXPECT_GE(gap, space) << "\"KV874C<tab>2.00\" at " << dpi << " DPI";
  int main = 0;
  int about = 0;
  for (Fit fit; output >> fit.window >> fit.id >> fit.need.cx >> fit.need.cy >> fit.have.cx >>
                fit.have.cy;) {
    std::getline(output, fit.text);
    if (!fit.text.empty() && fit.text.back() == '\r') fit.text.pop_back();
    fit.text.erase(0, 1);
    (fit.window == "main" ? main : about) += 1;
    std::cout << dpi << " DPI " << fit.window << ' ' << fit.id << " \"" << fit.text << "\" needs "
              << fit.need.cx << " x " << fit.need.cy << ", has " << fit.have.cx << " x "
              << fit.have.cy << "\n";
    EXPECT_LE(fit.need.cx, fit.have.cx) << fit.window << ' ' << fit.id << " \"" << fit.text << '"';
    EXPECT_LE(fit.need.cy, fit.have.cy) << fit.window << ' ' << fit.id << " \"" << fit.text << '"';
  }
  // Eight texts and three buttons in the main window, its status line five times; three texts
  // and a button in the About box.
  EXPECT_EQ(main, 16);
  EXPECT_EQ(about, 4);
}

INSTANTIATE_TEST_SUITE_P(Dpi, Win32HighDpi, testing::Values(96, 120, 144, 192));

// The About box's pictures grow with the DPI: a row of one black and one transparent pixel,
// scaled to each width, keeps its colour where it is opaque and loses opacity, never turning
// light, only where a target pixel straddles the two.
TEST(Win32PictureScaling, RepeatsWholeFactorsAndBlendsOnlyStraddlingPixels) {
  using win32::Rgba;
  const std::vector<Rgba> row{{0, 0, 0, 1}, {255, 255, 255, 0}};
  struct Case {
    int width;
    std::vector<float> alphas;
  };
  const Case cases[] = {
      {2, {1, 0}},
      {4, {1, 1, 0, 0}},        // twice: each pixel repeated exactly
      {3, {1, 0.5f, 0}},        // one and a half: the middle pixel straddles both
      {5, {1, 1, 0.5f, 0, 0}},  // two and a half
      {1, {0.5f}},              // halved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const std::vector<Rgba> scaled = win32::ScaleByAreaAverage(row, 2, 1, c.width, 1);
    ASSERT_EQ(scaled.size(), c.alphas.size());
    for (std::size_t i = 0; i < scaled.size(); ++i) {
      EXPECT_FLOAT_EQ(scaled[i].alpha, c.alphas[i]) << i;
      if (scaled[i].alpha > 0) {
        EXPECT_FLOAT_EQ(scaled[i].red + scaled[i].green + scaled[i].blue, 0);
      }
    }
  }
  // Colours mix by area where both sides are opaque.
  const std::vector<Rgba> twoColours{{0, 0, 0, 1}, {200, 100, 50, 1}};
  const std::vector<Rgba> mixed = win32::ScaleByAreaAverage(twoColours, 2, 1, 3, 1);
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_FLOAT_EQ(mixed[1].red, 100);
  EXPECT_FLOAT_EQ(mixed[1].green, 50);
  EXPECT_FLOAT_EQ(mixed[1].alpha, 1);
  // A picture whose size does not match its pixels, or an empty size, gives nothing.
  EXPECT_TRUE(win32::ScaleByAreaAverage(row, 3, 1, 6, 1).empty());
  EXPECT_TRUE(win32::ScaleByAreaAverage(row, 2, 1, 0, 1).empty());
}

}  // namespace
}  // namespace brelmox

int main(int argc, char** argv) {
  if (argc == 3 && argv[1] == brelmox::kMeasureSwitch) return brelmox::MeasuringRun(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
