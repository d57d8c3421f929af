// SPDX-License-Identifier: MIT
// brelmox-vm-keyboard: a keyboard user at the Windows dialog, for the real-kernel guest where no
// desktop runs. Keys go in through SendInput, the queue a real keyboard feeds, so the dialog
// manager and the open-file dialog take them as typed keys and send them to whatever has the
// focus. What the dialog shows is read with the ordinary window calls: WM_GETTEXT on a control,
// the window thread's focus, a control's enabled state.
//
//   brelmox-vm-keyboard <step>...
//
//   dialog          waits until the main window is shown, in front and has a focused control
//   open            waits until the open-file dialog is in front
//   tab-to ID       presses Tab until control ID has the focus; fails when Tab moves no focus
//   key NAME        presses and releases tab, space, return or escape
//   type TEXT       types TEXT into the control that has the focus
//   text ID TEXT    waits until control ID reads TEXT
//   enabled ID      waits until control ID is enabled
//   closed          waits until the main window has gone
//
// The steps run in order, `dialog` first, each printing one line; the program ends with 0 once all
// have passed and with 1 at the first that fails. No wait is endless: a dialog that never gets
// where a step expects it fails the step with what it last showed, instead of hanging the guest.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/control_ids.h"

namespace {

// Of the guest's clock, far more than any step needs; only a dialog that is stuck reaches it.
constexpr ULONGLONG kStepLimitMs = 300'000;
constexpr DWORD kPollMs = 20;
// Tab presses before a tab-to gives up: more than the dialog has controls.
constexpr int kMaxTabs = 30;

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A control's text by WM_GETTEXT; nothing while its window thread does not answer.
std::string TextOf(HWND window) {
  char text[512] = {};
  DWORD_PTR copied = 0;
  if (SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, 1000, &copied) == 0) {
    return {};
  }
  return text;
}

// The updater's main window: a shown dialog with a Start button and a status line.
HWND FindMainWindow() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM result) {
        if (IsWindowVisible(window) && ClassOf(window) == "#32770" &&
            GetDlgItem(window, brelmox::control::kStart) != nullptr &&
            GetDlgItem(window, brelmox::control::kStatusLine) != nullptr) {
          *reinterpret_cast<HWND*>(result) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

class KeyboardUser {
 public:
  // Runs the steps; false at the first that fails, having said why.
  bool Run(const std::vector<std::string>& steps) {
    static const std::map<std::string, std::size_t> kArguments{
        {"dialog", 0}, {"open", 0}, {"closed", 0}, {"tab-to", 1},
        {"key", 1},    {"type", 1}, {"text", 2},   {"enabled", 1}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const std::string& name = steps[i];
      const auto step = kArguments.find(name);
      if (step == kArguments.end()) return Fail(name, "is no step");
      if (i + step->second >= steps.size()) return Fail(name, "is missing its argument");
      const std::string a = step->second >= 1 ? steps[i + 1] : "";
      const std::string b = step->second >= 2 ? steps[i + 2] : "";
      i += step->second;
      if (!Step(name, a, b)) return false;
    }
    return true;
  }

 private:
  bool Step(const std::string& name, const std::string& a, const std::string& b) {
    if (name != "dialog" && main_ == nullptr) return Fail(name, "comes before the dialog step");
    if (name == "dialog") {
      // A window whose focus sits on nothing takes no key: that fails here.
      return WaitFor("dialog in front with a focused control", [this] {
        main_ = FindMainWindow();
        return main_ != nullptr && GetForegroundWindow() == main_ && Focus() != nullptr;
      });
    }
    if (name == "open") {
      return WaitFor(name, [this] {
        HWND front = GetForegroundWindow();
        return front != main_ && InDialogProcess(front) && ClassOf(front) == "#32770" &&
               TextOf(front) == "open";
      });
    }
    if (name == "closed") return WaitFor(name, [this] { return IsWindow(main_) == FALSE; });
    if (name == "key") {
      static const std::map<std::string, WORD> keys{
          {"tab", VK_TAB}, {"space", VK_SPACE}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}};
      const auto key = keys.find(a);
      if (key == keys.end()) return Fail(name, "knows no key '" + a + "'");
      return InFront(name) && Press(key->second) && Passed(name + " " + a);
    }
    if (name == "type") return InFront(name) && Type(a) && Passed(name + " " + a);
    if (name == "tab-to") return TabTo(std::atoi(a.c_str()));
    if (name == "text") {
      // Each text the control shows on the way is told, for the log.
      HWND control = Control(a);
      std::string seen = TextOf(control);
      return WaitFor(name + " " + a + " '" + b + "'", [&] {
        const std::string now = TextOf(control);
        if (now != seen) std::printf("KEYS: control %s reads '%s'\n", a.c_str(), now.c_str());
        seen = now;
        return now == b;
      });
    }
    HWND control = Control(a);  // enabled
    return WaitFor(name + " " + a, [&] { return IsWindowEnabled(control) != FALSE; });
  }

  // Presses Tab until control `id` has the focus. Each press must move the focus: a dialog
  // whose focus sits where no key reaches fails here.
  bool TabTo(int id) {
    const std::string name = "tab-to " + std::to_string(id);
    HWND target = GetDlgItem(main_, id);
    if (target == nullptr) return Fail(name, "finds no such control");
    for (int presses = 0; presses <= kMaxTabs; ++presses) {
      HWND before = Focus();
      if (before == target) return Passed(name + " after " + std::to_string(presses) + " Tab");
      if (!InFront(name) || !Press(VK_TAB)) return false;
      if (!WaitFor("", [&] { return Focus() != before; })) {
        return Fail(name, "Tab moved no focus from " + Describe(before));
      }
    }
    return Fail(name, "Tab never reached it");
  }

  HWND Control(const std::string& id) const { return GetDlgItem(main_, std::atoi(id.c_str())); }

  HWND Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &info);
    return info.hwndFocus;
  }

  bool InDialogProcess(HWND window) const {
    DWORD process = 0;
    DWORD dialogProcess = 0;
    GetWindowThreadProcessId(window, &process);
    GetWindowThreadProcessId(main_, &dialogProcess);
    return window != nullptr && process == dialogProcess;
  }

  // Keys go to the window in front: a window of the dialog's program must be there.
  bool InFront(const std::string& name) {
    return WaitFor("", [this] { return InDialogProcess(GetForegroundWindow()); }) ||
           Fail(name, "finds no window of the updater in front");
  }

  bool Press(WORD key) {
    INPUT events[2] = {};
    events[0].type = INPUT_KEYBOARD;
    events[0].ki.wVk = key;
    events[0].ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    events[1] = events[0];
    events[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, events, sizeof(INPUT)) == 2 || Fail("key", "SendInput refused the key");
  }

  // Each character as a key of its own, whatever the keyboard layout.
  bool Type(const std::string& text) {
    for (const char c : text) {
      INPUT events[2] = {};
      events[0].type = INPUT_KEYBOARD;
      events[0].ki.wScan = static_cast<WORD>(static_cast<unsigned char>(c));
      events[0].ki.dwFlags = KEYEVENTF_UNICODE;
      events[1] = events[0];
      events[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
      if (SendInput(2, events, sizeof(INPUT)) != 2) return Fail("type", "SendInput refused");
    }
    return true;
  }

  // Polls `done` until it holds; an empty name waits silently and only tells the caller.
  bool WaitFor(const std::string& name, const std::function<bool()>& done) {
    const ULONGLONG start = GetTickCount64();
    while (!done()) {
      if (GetTickCount64() - start > kStepLimitMs)
        return !name.empty() && Fail(name, "did not come about");
      Sleep(kPollMs);
    }
    return name.empty() || Passed(name);
  }

  std::string Describe(HWND window) const {
    if (window == nullptr) return "nothing";
    return "control " + std::to_string(GetDlgCtrlID(window)) + " ('" + TextOf(window) + "')";
  }

  bool Passed(const std::string& what) const {
    std::printf("KEYS: %s: ok\n", what.c_str());
    std::fflush(stdout);
    return true;
  }

  bool Fail(const std::string& what, const std::string& why) const {
    std::printf("KEYS: FAIL %s %s; the status line reads '%s', the focus is on %s\n", what.c_str(),
                why.c_str(),
                main_ ? TextOf(GetDlgItem(main_, brelmox::control::kStatusLine)).c_str() : "",
                main_ ? Describe(Focus()).c_str() : "nothing");
    std::fflush(stdout);
    return false;
  }

  HWND main_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  KeyboardUser user;
  return user.Run(std::vector<std::string>(argv + 1, argv + argc)) ? 0 : 1;
}
