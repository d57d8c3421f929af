// SPDX-License-Identifier: MIT
// The main window's shared scenarios (tests/dialog_scenarios) run on the Windows dialog under
// Wine: the window on a thread of its own, driven from the test's thread by window messages,
// its timers ticked by hand with WM_TIMER.

#include "tests/dialog_scenarios/dialog_scenarios.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "rig/image_files.h"
#include "tests/win32_gui/dialog_template_reader.h"
#include "tests/win32_gui/win32_harness.h"

namespace brelmox {
namespace {

using test::DialogDriver;
using test::EndWay;
using test::Key;
using test::MessageBoxSeen;
using test::QuestionSeen;

// The program's file name without its folder and extension: the message boxes' caption.
std::string ProgramFileName() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path);
  name.erase(0, name.find_last_of("\\/") + 1);
  return name.substr(0, name.rfind('.'));
}

// The text of a message box: its static text that says something.
std::string BoxText(HWND box) {
  std::string text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (test::SameClass(test::ClassOf(child), "Static") && !test::WindowText(child).empty()) {
      text = test::WindowText(child);
    }
  }
  return text;
}

// Reads a message box and presses its OK button.
MessageBoxSeen Answer(HWND box) {
  MessageBoxSeen seen;
  seen.opened = true;
  seen.caption = test::WindowText(box);
  seen.text = BoxText(box);
  seen.onlyOk = GetDlgItem(box, IDOK) != nullptr && GetDlgItem(box, IDCANCEL) == nullptr;
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return seen;
}

// Markers the window thread has taken from its queue (see Win32Driver::Handled).
constexpr WPARAM kMarker = 0x4d61726b;
std::atomic<int> markersTaken{0};

LRESULT CALLBACK CountMarkers(int code, WPARAM removal, LPARAM lParam) {
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && removal == PM_REMOVE && message->message == WM_NULL &&
      message->wParam == kMarker) {
    ++markersTaken;
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}

class Win32Driver final : public DialogDriver {
 public:
  Win32Driver() {
    w_.supportLog = &logs_;
    w_.Start();
    hook_ = SetWindowsHookExA(WH_GETMESSAGE, CountMarkers, nullptr, w_.ThreadId());
  }
  ~Win32Driver() override {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  }
  bool Opened() const { return w_.Window() != nullptr; }

  void Plug(SimUpdateDeviceFaults faults) override { w_.Plug(std::move(faults)); }
  void Unplug() override { w_.bus.Unplug(w_.deviceId); }
  SimUpdateDevice& Device() override { return *w_.device; }
  std::size_t OpenHandles() override { return w_.bus.OpenHandleCount(); }
  std::string WriteImage(std::string_view fileName, std::string_view name, int pages,
                         bool corrupt) override {
    return test::WriteImage(std::string(fileName).c_str(), name, pages, corrupt);
  }

  void Tick(int timerId, int times) override {
    for (int i = 0; i < times; ++i) {
      SendMessageA(w_.Window(), WM_TIMER, static_cast<WPARAM>(timerId), 0);
    }
  }
  void WaitUntil(const std::function<bool()>& done) override { test::WaitUntil(done); }
  // Sent, so the click has been handled when this returns.
  void Click(int controlId) override { SendMessageA(w_.Item(controlId), BM_CLICK, 0, 0); }
  void Browse(const std::optional<std::string>& path) override {
    w_.chosenFile = path;
    Click(control::kBrowse);
  }
  MessageBoxSeen BrowseIntoMessageBox(const std::string& path) override {
    w_.chosenFile = path;
    MessageBoxSeen seen;
    ClickOpeningABox(control::kBrowse, [&](HWND box) { seen = Answer(box); });
    return seen;
  }
  void Drop(const std::vector<std::string>& paths) override {
    w_.Drop(paths);
    Handled();
  }
  MessageBoxSeen DropIntoMessageBox(const std::string& path) override {
    MessageBoxSeen seen;
    HWND window = w_.Window();
    const auto drop = reinterpret_cast<WPARAM>(test::DropOf({path}));
    OpeningABox([=] { SendMessageA(window, WM_DROPFILES, drop, 0); },
                [&](HWND box) { seen = Answer(box); });
    return seen;
  }
  MessageBoxSeen ClickIntoMessageBox(int controlId) override {
    MessageBoxSeen seen;
    ClickOpeningABox(controlId, [&](HWND box) { seen = Answer(box); });
    return seen;
  }
  bool AboutOpens() override {
    return ClickOpeningABox(control::kAbout, [](HWND box) { PostMessageA(box, WM_CLOSE, 0, 0); });
  }
  void End(EndWay way) override {
    AskToEnd(way);
    if (HWND box = BoxOrEnd()) {
      Fail("a question opened: " + BoxText(box));
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    }
    w_.Join();
  }
  QuestionSeen EndAnsweringQuestion(EndWay way, bool yes,
                                    const std::function<void()>& meanwhile) override {
    QuestionSeen seen;
    AskToEnd(way);
    HWND box = BoxOrEnd();
    if (box == nullptr) {
      w_.Join();
      return seen;
    }
    seen.opened = true;
    seen.text = BoxText(box);
    seen.caption = test::WindowText(box);
    seen.yesNo = GetDlgItem(box, IDYES) != nullptr && GetDlgItem(box, IDNO) != nullptr &&
                 GetDlgItem(box, IDOK) == nullptr && GetDlgItem(box, IDCANCEL) == nullptr;
    HWND no = GetDlgItem(box, IDNO);
    seen.noByDefault =
        no != nullptr && (GetWindowLongA(no, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    if (meanwhile) meanwhile();
    // A withdrawn box is hidden at once, and goes once its loop runs again.
    seen.withdrawn = !IsWindowVisible(box);
    if (!seen.withdrawn) {
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(yes ? IDYES : IDNO, BN_CLICKED), 0);
    }
    test::WaitUntil([&] { return !IsWindow(box); });
    if (yes && !seen.withdrawn) {
      w_.Join();
    } else {
      Handled();
    }
    return seen;
  }

  bool PressKey(Key key) override {
    HWND focus = FocusWindow();
    if (focus == nullptr || !IsWindowEnabled(focus) || GetParent(focus) != w_.Window()) {
      return false;
    }
    constexpr WPARAM kCodes[] = {VK_TAB, VK_SPACE, VK_RETURN, VK_ESCAPE};
    const WPARAM code = kCodes[static_cast<int>(key)];
    PostMessageA(focus, WM_KEYDOWN, code, 1);
    PostMessageA(focus, WM_KEYUP, code, static_cast<LPARAM>(0xC0000001u));
    Handled();
    return true;
  }
  bool PressKeyOpeningABox(Key key) override {
    // A modal box disables the window before its own loop takes the marker that PressKey
    // waits for, and shows itself once that loop first runs out of messages.
    if (!PressKey(key) || IsWindowEnabled(w_.Window())) return false;
    HWND box = nullptr;
    test::WaitUntil([&] {
      for (HWND window : test::WindowsOfThread(w_.ThreadId())) {
        if (window != w_.Window() && IsWindowVisible(window)) box = window;
      }
      return box != nullptr;
    });
    PostMessageA(box, WM_CLOSE, 0, 0);
    // Under Wine the window is active again, and its focus restored, once the X server has
    // said so.
    test::WaitUntil([&] { return IsWindowEnabled(w_.Window()) && FocusedControl() != 0; });
    return true;
  }
  bool PressKeyChoosingFile(Key key, const std::string& path) override {
    w_.chosenFile = path;
    return PressKey(key);
  }
  bool Ended() override { return w_.Window() == nullptr; }

  std::string WindowTitle() override { return test::WindowText(w_.Window()); }
  std::string Text(int controlId) override { return w_.Text(controlId); }
  bool Enabled(int controlId) override { return w_.Enabled(controlId); }
  int Bar() override { return w_.Bar(); }
  bool HasFocus(int controlId) override { return FocusWindow() == w_.Item(controlId); }
  int FocusedControl() override {
    HWND focus = FocusWindow();
    return focus != nullptr && GetParent(focus) == w_.Window() ? GetDlgCtrlID(focus) : 0;
  }
  SessionSnapshot Snapshot() override { return w_.Snapshot(); }
  std::vector<std::chrono::milliseconds> Sleeps() override { return w_.Sleeps(); }
  std::string ProgramName() override { return ProgramFileName(); }
  std::filesystem::path StateFolder() override { return state_.Path(); }

  void Fail(const std::string& what) override { ADD_FAILURE() << what; }

 private:
  // Escape or Enter to the window, or its close box; posted.
  void AskToEnd(EndWay way) {
    switch (way) {
      case EndWay::kEscape:
        PostMessageA(w_.Window(), WM_KEYDOWN, VK_ESCAPE, 0);
        break;
      case EndWay::kEnter:
        PostMessageA(w_.Window(), WM_KEYDOWN, VK_RETURN, 0);
        break;
      case EndWay::kCloseBox:
        PostMessageA(w_.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
  }
  // A box the window opened over itself, or null once the window has ended.
  HWND BoxOrEnd() {
    HWND box = nullptr;
    test::WaitUntil([&] {
      for (HWND window : test::WindowsOfThread(w_.ThreadId())) {
        if (window != w_.Window() && IsWindowVisible(window)) box = window;
      }
      return box != nullptr || Ended();
    });
    return box;
  }
  HWND FocusWindow() const {
    GUITHREADINFO focus{};
    focus.cbSize = sizeof focus;
    GetGUIThreadInfo(w_.ThreadId(), &focus);
    return focus.hwndFocus;
  }
  // Waits until the window thread has handled every message posted to it before, or the
  // window has ended: a marker posted after them is taken from the queue only then.
  void Handled() {
    const int before = markersTaken.load();
    PostMessageA(w_.Window(), WM_NULL, kMarker, 0);
    test::WaitUntil([&] { return markersTaken.load() > before || w_.Window() == nullptr; });
  }

  // Clicks a button from a helper thread; when a modal box opens over the window meanwhile,
  // `answer` reads and closes it. Returns whether one opened.
  bool ClickOpeningABox(int controlId, const std::function<void(HWND)>& answer) {
    HWND button = w_.Item(controlId);
    return OpeningABox([=] { SendMessageA(button, BM_CLICK, 0, 0); }, answer);
  }
  // Sends a message with `send` from a helper thread, as ClickOpeningABox does.
  bool OpeningABox(const std::function<void()>& send, const std::function<void(HWND)>& answer) {
    std::atomic<bool> handled{false};
    std::thread clicker([&] {
      send();
      handled = true;
    });
    HWND box = nullptr;
    test::WaitUntil([&] {
      for (HWND window : test::WindowsOfThread(w_.ThreadId())) {
        if (window != w_.Window() && IsWindowVisible(window)) box = window;
      }
      return box != nullptr || handled.load();
    });
    if (box != nullptr) {
      answer(box);
      test::WaitUntil([&] { return !IsWindow(box); });
    }
    clicker.join();
    return box != nullptr;
  }

  test::TempFolder state_{"brelmox-state"};
  test::ScopedEnvironment stateVariable_{test::kStateFolderVariable, state_.Path().string()};
  SupportLogFiles logs_{"brelmox-updater test"};
  test::MainWindowRunner w_{/*runTimers=*/false};
  HHOOK hook_ = nullptr;
};

class Win32DialogScenario : public testing::TestWithParam<test::DialogScenario> {};

// Every scenario ends with the window's thread, the link's workers and the device's gone.
TEST_P(Win32DialogScenario, Runs) {
  const int threadsBefore = test::ThreadCount();
  {
    Win32Driver driver;
    ASSERT_TRUE(driver.Opened());
    GetParam().run(driver);
  }
  EXPECT_EQ(test::ThreadCount(), threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(Shared, Win32DialogScenario, testing::ValuesIn(test::kDialogScenarios),
                         [](const testing::TestParamInfo<test::DialogScenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace brelmox
