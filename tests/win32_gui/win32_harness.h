// SPDX-License-Identifier: MIT
#pragma once
// What the Windows dialog tests share: the main window run modally on a thread of its own (as
// the program's main thread runs it) over a simulated bus, with its timers running for real,
// and the ordinary window calls a test reads and drives it with from the test's thread.

#include <windows.h>
// windows.h first: the headers below rely on its types.
#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "image/file_name.h"
#include "image/image_writer.h"
#include "session/support_log_files.h"
#include "ui/win32/cquorlan_dlg.h"

namespace brelmox::test {

// Polls until `done` holds. No time limit: ctest's own time-out ends a hung run.
inline void WaitUntil(const std::function<bool()>& done) {
  while (!done()) Sleep(5);
}

// The text of any window, read with the ordinary call (a message to its thread).
inline std::string WindowText(HWND window) {
  char text[2048] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The same as UTF-8 from the window's UTF-16 text, as the system holds it: a name the program
// garbled on its way in cannot come back whole through the same code page here.
inline std::string WindowTextUtf8(HWND window) {
  wchar_t wide[2048] = {};
  const int length = GetWindowTextW(window, wide, 2048);
  std::string text(static_cast<std::size_t>(length) * 3, '\0');
  text.resize(static_cast<std::size_t>(WideCharToMultiByte(
      CP_UTF8, 0, wide, length, text.data(), static_cast<int>(text.size()), nullptr, nullptr)));
  return text;
}

inline std::string ClassOf(HWND window) {
  char name[80] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The top-level windows a thread owns, in the system's order.
inline std::vector<HWND> WindowsOfThread(DWORD threadId) {
  std::vector<HWND> windows;
  // 0 is a thread not yet started; Wine's call would take it for any thread and list another
  // dialog's windows.
  if (threadId == 0) return windows;
  EnumThreadWindows(
      threadId,
      [](HWND window, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// The threads of this process.
inline int ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// A drop's handle as the shell makes it for WM_DROPFILES: a DROPFILES header, then the paths
// (given in UTF-8) in UTF-16, each ending in a NUL, and one more NUL. The window that takes the
// message frees it.
inline HDROP DropOf(const std::vector<std::string>& paths) {
  std::wstring names;
  for (const std::string& path : paths) {
    names.append(PathOfFileName(path).native());
    names.push_back(L'\0');
  }
  names.push_back(L'\0');
  const std::size_t bytes = names.size() * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
  auto* header = static_cast<DROPFILES*>(GlobalLock(block));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), bytes);
  GlobalUnlock(block);
  return static_cast<HDROP>(block);
}

// The main window over its own simulated bus, running on its own thread until it ends. With
// `runTimers` false no timer runs: the test sends WM_TIMER itself. The logic's waits are
// recorded, not slept.
class MainWindowRunner {
 public:
  explicit MainWindowRunner(bool runTimers = true) : runTimers_(runTimers) {
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
  }
  ~MainWindowRunner() {
    if (thread_.joinable()) {
      // A box still open over the window (About, a message) first, then the window, whose
      // question in mid-update is answered Yes as it opens.
      CloseBoxes();
      if (HWND window = window_.load()) PostMessageA(window, WM_CLOSE, 0, 0);
      WaitUntil([this] {
        CloseBoxes();
        return ended_.load();
      });
      thread_.join();
    }
    if (device) device->Stop();
  }

  // Plugs a simulated KV874C flash unit, in place of the one plugged before.
  void Plug(SimUpdateDeviceFaults faults = {}) {
    if (device) device->Stop();
    device = std::make_shared<SimUpdateDevice>();
    device->SetFaults(std::move(faults));
    deviceId = bus.Plug({}, device);
  }

  // Opens the window; Browse then "chooses" whatever `chosenFile` holds (nothing: cancelled),
  // unless the system's dialog was asked for.
  // Returns once the window is there, or its thread has ended without one.
  void Start() {
    thread_ = std::thread([this] {
      threadId_ = GetCurrentThreadId();
      win32::MainWindowOptions options;
      if (!systemFileDialog) {
        options.chooseFile = [this](const FileDialogRequest&) { return chosenFile; };
      }
      options.runTimers = runTimers_;
      options.openFile = openFile;
      options.logic.sleep = [this](std::chrono::milliseconds wait) {
        std::lock_guard lock(sleepsMutex_);
        sleeps_.push_back(wait);
      };
      options.logic.supportLog = supportLog;
      win32::CQuorlanDlg dialog(bus, std::move(options));
      dialog_ = &dialog;
      dialog.DoModal(nullptr);
      dialog_ = nullptr;
      window_ = nullptr;
      ended_ = true;
    });
    WaitUntil([this] {
      for (HWND window : WindowsOfThread(threadId_.load())) {
        if (WindowText(window) == "Brelmox Updater") window_ = window;
      }
      // A window that could not be created ends the thread at once: Window() stays null.
      return window_.load() != nullptr || ended_.load();
    });
  }
  // Waits until the window has ended and its thread is gone.
  void Join() {
    WaitUntil([this] { return ended_.load(); });
    thread_.join();
  }

  HWND Window() const { return window_.load(); }
  DWORD ThreadId() const { return threadId_.load(); }
  HWND Item(int id) const { return GetDlgItem(Window(), id); }
  std::string Text(int id) const { return WindowText(Item(id)); }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
  int Bar() const { return static_cast<int>(SendMessageA(Item(1007), PBM_GETPOS, 0, 0)); }
  // A click as the keyboard or mouse makes it; posted, so a modal box it opens cannot block
  // the test.
  void Click(int id) const { PostMessageA(Item(id), BM_CLICK, 0, 0); }
  // Files dropped on the window, posted as the shell posts them.
  void Drop(const std::vector<std::string>& paths) const {
    PostMessageA(Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(paths)), 0);
  }
  SessionSnapshot Snapshot() const { return dialog_.load()->Snapshot(); }
  std::vector<std::chrono::milliseconds> Sleeps() const {
    std::lock_guard lock(sleepsMutex_);
    return sleeps_;
  }
  // A window of the dialog's thread other than the main window, once one has opened.
  HWND WaitForOtherWindow() const {
    HWND found = nullptr;
    WaitUntil([&] {
      for (HWND window : WindowsOfThread(ThreadId())) {
        if (window != Window() && IsWindowVisible(window)) found = window;
      }
      return found != nullptr;
    });
    return found;
  }

  // Keeps the window's support logs when set before Start.
  SupportLogStore* supportLog = nullptr;
  SimBus bus;
  std::shared_ptr<SimUpdateDevice> device;
  SimDeviceId deviceId = kNoDevice;
  std::optional<std::string> chosenFile;
  bool systemFileDialog = false;        // set before Start: Browse opens the system's open dialog
  std::optional<std::string> openFile;  // the program's FILE, set before Start

 private:
  // Closes each box over the window: Yes to a question, else as its close box does.
  void CloseBoxes() const {
    for (HWND other : WindowsOfThread(ThreadId())) {
      if (other == Window() || !IsWindowVisible(other)) continue;
      if (GetDlgItem(other, IDYES) != nullptr) {
        PostMessageA(other, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
      } else {
        PostMessageA(other, WM_CLOSE, 0, 0);
      }
    }
  }

  const bool runTimers_;
  mutable std::mutex sleepsMutex_;
  std::vector<std::chrono::milliseconds> sleeps_;
  std::thread thread_;
  std::atomic<DWORD> threadId_{0};
  std::atomic<HWND> window_{nullptr};
  std::atomic<win32::CQuorlanDlg*> dialog_{nullptr};
  std::atomic<bool> ended_{false};
};

// Writes an image file for model `name` with `pages` pages of payload into the temporary
// folder; `corrupt` flips one payload byte after the CRC was stored. Names are UTF-8.
inline std::string WriteImage(const std::string& fileName, std::string_view name, int pages,
                              bool corrupt = false) {
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(pages) * 1024);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> file =
      BuildImageFile({.formatTag = "1.0", .name = name, .version = "2.00", .payload = payload});
  if (corrupt) file.back() ^= 0x01;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      PathOfFileName(std::to_string(GetCurrentProcessId()) + "-" + fileName);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return path.string();
}

}  // namespace brelmox::test
