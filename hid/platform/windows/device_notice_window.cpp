// SPDX-License-Identifier: MIT
#include "hid/platform/windows/device_notice_window.h"

#include "hid/platform/windows/win32.h"
#include "hid/platform/windows/win32_texts.h"

namespace brelmox {

namespace {

// Turns the system's device-change messages into notices for one receiver, by way of a window on a
// thread of its own. The first SetReceiver that brings a receiver starts Run and waits until the
// window is made or has failed. The window procedure finds its object in the window's user data
// and calls Deliver, with receiverMutex_ guarding the receiver between the threads. The destructor
// posts WM_CLOSE, which ends the loop in Run, and joins the thread.
constexpr char kWindowClass[] = "BrelmoxHidNotices";

LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Until WM_NCCREATE has stored the object, self is null. The message still goes on to
  // DefWindowProcA, whose TRUE lets the creation continue.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<DeviceNoticeWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_DEVICECHANGE: {
      const DeviceNotice notice =
          NoticeFromBroadcast(wParam, reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam));
      if (self != nullptr && notice.event != DeviceNotice::Event::kOther) self->Deliver(notice);
      return TRUE;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

DeviceNoticeWindow::~DeviceNoticeWindow() {
  if (!thread_.joinable()) return;
  // Posted, not sent: a sent message would go straight to the window procedure and bypass the
  // unregistering in Run's loop.
  if (window_ != nullptr) PostMessageA(static_cast<HWND>(window_), WM_CLOSE, 0, 0);
  thread_.join();
}

void DeviceNoticeWindow::SetReceiver(DeviceNoticeReceiver* receiver) {
  {
    std::lock_guard lock(receiverMutex_);
    receiver_ = receiver;
  }
  if (receiver != nullptr && !thread_.joinable()) {
    std::promise<void> ready;
    std::future<void> made = ready.get_future();
    thread_ = std::thread(&DeviceNoticeWindow::Run, this, std::ref(ready));
    made.wait();
  }
}

void DeviceNoticeWindow::Deliver(const DeviceNotice& notice) {
  // Under the lock, so that SetReceiver cannot return while an earlier receiver is being called;
  // PostDeviceNotice never waits for another thread.
  std::lock_guard lock(receiverMutex_);
  if (receiver_ != nullptr) receiver_->PostDeviceNotice(notice);
}

void DeviceNoticeWindow::Run(std::promise<void>& ready) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = NoticeWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);  // fails harmlessly when a second layer registered it already
  HWND window =
      CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
  HDEVNOTIFY registration = nullptr;
  if (window != nullptr) {
    // Message-only windows get no broadcasts, so interface notices reach this one through its
    // registration.
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HidD_GetHidGuid(&filter.dbcc_classguid);
    registration = RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  }
  // Stored before the promise is fulfilled, so the thread waiting in SetReceiver sees the handle
  // afterwards.
  window_ = window;
  ready.set_value();
  if (window == nullptr) return;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_CLOSE && message.hwnd == window) {
      if (registration != nullptr) UnregisterDeviceNotification(registration);
      registration = nullptr;
      DestroyWindow(window);
      continue;
    }
    DispatchMessageA(&message);
  }
}

}  // namespace brelmox
