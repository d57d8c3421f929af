// SPDX-License-Identifier: MIT
// The device text and the status line as UI Automation live regions: annotated "polite" through
// the accessibility property service, and EVENT_OBJECT_LIVEREGIONCHANGED raised for each change
// worth saying, seen by a WinEvent hook as a reader's would see it. No Windows screen reader
// runs under Wine; what it would do with them is not tested here.

#include <windows.h>
// windows.h first: the headers below rely on its types.
#include <gtest/gtest.h>
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ui/control_ids.h"
#include "ui/win32/live_regions.h"

namespace brelmox::win32 {
namespace {

constexpr GUID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};

// A property service that keeps what it was asked to do.
class RecordingPropServices final : public IAccPropServices {
 public:
  struct Call {
    HWND control;
    LONG idObject;
    LONG idChild;
    bool liveSetting;
    LONG value;  // VT_I4's value; -1 for another type
  };
  std::vector<Call> set;
  std::vector<HWND> cleared;

  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IAccPropServices)) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++references; }
  ULONG WINAPI Release() override { return --references; }
  HRESULT WINAPI SetHwndProp(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp,
                             VARIANT var) override {
    set.push_back({hwnd, static_cast<LONG>(idObject), static_cast<LONG>(idChild),
                   IsEqualGUID(idProp, kLiveSettingProperty) != 0,
                   var.vt == VT_I4 ? var.lVal : -1});
    return S_OK;
  }
  HRESULT WINAPI ClearHwndProps(HWND hwnd, DWORD, DWORD, const MSAAPROPID* props,
                                int count) override {
    if (count == 1 && IsEqualGUID(props[0], kLiveSettingProperty)) cleared.push_back(hwnd);
    return S_OK;
  }
  // Not used by the live regions.
  HRESULT WINAPI SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                               AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetHwndPropStr(HWND, DWORD, DWORD, MSAAPROPID, LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                   AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                    AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override {
    return E_NOTIMPL;
  }

  ULONG references = 1;
};

// A window with the device text, the status line and the firmware text, as static controls.
struct Statics {
  Statics() {
    window = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    for (int id : {control::kDeviceText, control::kStatusLine, control::kFirmwareText}) {
      CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 20 * (id % 10), 200, 16, window,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
  }
  ~Statics() { DestroyWindow(window); }
  HWND Control(int id) const { return GetDlgItem(window, id); }
  HWND window;
};

// The live-region events raised in this process, and the name change that ends a sequence.
struct EventLog {
  struct Seen {
    DWORD event;
    HWND window;
    LONG idObject;
    LONG idChild;
    std::string text;  // the control's text when the event came
  };
  static std::vector<Seen>& Events() {
    static std::vector<Seen> events;
    return events;
  }
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG idObject, LONG idChild,
                               DWORD, DWORD) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    Events().push_back({event, window, idObject, idChild, text});
  }

  EventLog() {
    Events().clear();
    hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr,
                           &OnEvent, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  }
  ~EventLog() { UnhookWinEvent(hook); }

  // The live-region events since the last call: a name change of `marker`, raised last, is
  // waited for with the thread's messages pumped, so every event before it has been delivered.
  std::vector<Seen> Drain(HWND marker) {
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, marker, OBJID_WINDOW, CHILDID_SELF);
    std::vector<Seen> live;
    for (std::size_t next = 0;;) {
      for (; next < Events().size(); ++next) {
        const Seen& seen = Events()[next];
        if (seen.event == EVENT_OBJECT_LIVEREGIONCHANGED) live.push_back(seen);
        if (seen.event == EVENT_OBJECT_NAMECHANGE && seen.window == marker) {
          Events().clear();
          return live;
        }
      }
      // The hook is called from within the peek, which may then find no message to return:
      // a blocking GetMessage would wait on after it.
      MSG message;
      const std::size_t seen = Events().size();
      if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
      } else if (Events().size() == seen) {
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      }
    }
  }

  HWINEVENTHOOK hook;
};

TEST(Win32LiveRegions, AnnotatesEachLiveTextPoliteAndClearsItAgain) {
  Statics statics;
  RecordingPropServices services;
  {
    LiveRegions live(statics.window, kSpokenTexts, &services);
    EXPECT_EQ(live.Annotated(), 2);
    ASSERT_EQ(services.set.size(), 2u);
    for (std::size_t i = 0; i < services.set.size(); ++i) {
      const RecordingPropServices::Call& call = services.set[i];
      EXPECT_EQ(call.control, statics.Control(kSpokenTexts[i]));
      EXPECT_EQ(call.idObject, OBJID_CLIENT);
      EXPECT_EQ(call.idChild, CHILDID_SELF);
      EXPECT_TRUE(call.liveSetting);
      EXPECT_EQ(call.value, 1);  // polite
    }
    EXPECT_TRUE(services.cleared.empty());
  }
  EXPECT_EQ(services.cleared, (std::vector<HWND>{statics.Control(control::kDeviceText),
                                                 statics.Control(control::kStatusLine)}));
  EXPECT_EQ(services.references, 1u);  // the one it took is given back
}

// The system's own service: Windows takes the annotation; Wine 8 answers E_NOTIMPL, and the
// controls stay plain there. Either way the dialog goes on.
TEST(Win32LiveRegions, TheSystemsServiceIsAskedForBothControls) {
  Statics statics;
  LiveRegions live(statics.window, kSpokenTexts);
  RecordProperty("annotated_by_the_system", live.Annotated());
  std::printf("the system's property service annotated %d of 2 controls\n", live.Annotated());
  EXPECT_TRUE(live.Annotated() == 0 || live.Annotated() == 2);
}

// Each change that is news raises one event for that control, after its text has changed; a
// change that is not news (a running update's next percentage, a text set again) and a control
// that is not live raise none.
TEST(Win32LiveRegions, RaisesAnEventForEachChangeThatIsNews) {
  Statics statics;
  RecordingPropServices services;
  LiveRegions live(statics.window, kSpokenTexts, &services);
  EventLog log;
  // Each event is taken as it comes, with the control's text then.
  std::vector<std::pair<int, std::string>> said;
  auto set = [&](int id, const char* text, bool news) {
    live.SetText(id, text, news);
    for (const EventLog::Seen& seen : log.Drain(statics.window)) {
      EXPECT_EQ(seen.idObject, OBJID_CLIENT);
      EXPECT_EQ(seen.idChild, CHILDID_SELF);
      said.emplace_back(GetDlgCtrlID(seen.window), seen.text);
    }
  };
  set(control::kDeviceText, "QARVELT\tKV874C DFU", true);
  const std::pair<const char*, bool> statuses[] = {
      {"Updating....0%", true}, {"Updating....52.6%", false}, {"Updating....100%", false},
      {"RESET DEVICE", true},   {"RESET DEVICE", false},      {"Updated successfully.", true},
      {"Updating....0%", true}, {"Time out.", true}};
  for (const auto& [status, news] : statuses) set(control::kStatusLine, status, news);
  set(control::kFirmwareText, "KV874C\t2.00", true);
  set(control::kDeviceText, "disconnect", true);
  set(control::kDeviceText, "disconnect", false);

  const std::vector<std::pair<int, std::string>> expected = {
      {control::kDeviceText, "QARVELT\tKV874C DFU"},
      {control::kStatusLine, "Updating....0%"},
      {control::kStatusLine, "RESET DEVICE"},
      {control::kStatusLine, "Updated successfully."},
      {control::kStatusLine, "Updating....0%"},
      {control::kStatusLine, "Time out."},
      {control::kDeviceText, "disconnect"},
  };
  EXPECT_EQ(said, expected);
}

}  // namespace
}  // namespace brelmox::win32
