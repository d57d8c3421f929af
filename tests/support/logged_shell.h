// SPDX-License-Identifier: MIT
#pragma once
// The dialog shell as the support log tests drive it: over a simulated device, its timers
// ticked by hand, its logs handed to a store of the test's choosing.

#include <memory>
#include <optional>
#include <string>

#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "rig/session_recorder.h"
#include "tests/support/watched_window.h"
#include "ui/dialog_shell.h"

namespace brelmox::test {

// The dialog shell over a simulated device, with a support log kept by `store`, and a host
// that only answers the file dialog.
struct LoggedShell {
  explicit LoggedShell(SupportLogStore& store, SimUpdateDeviceFaults faults = {})
      : device(std::make_shared<SimUpdateDevice>()) {
    device->SetFaults(std::move(faults));
    MainDialogOptions options;
    options.sleep = [](std::chrono::milliseconds) {};
    options.supportLog = &store;
    options.events = &events;  // the caller's own receiver still hears everything
    shell = std::make_unique<DialogShell>(
        bus, screen, host, [] {}, std::move(options));
    deviceId = bus.Plug({}, device);
    shell->Open();
  }
  ~LoggedShell() {
    shell->End();
    device->Stop();
  }
  void StartWith(const std::string& image) {
    shell->OnTimer(UpdateSession::kDeviceTimer);
    host.chosen = image;
    shell->OnBrowseClicked();
    shell->OnTimer(UpdateSession::kDeviceTimer);
    shell->OnStartClicked();
  }

  struct Host final : DialogHost {
    void WakeAfter(std::chrono::milliseconds) override {}
    void Sleep() override {}
    void SetWindowTitle(std::string_view) override {}
    void GrowWindow(int) override {}
    void AdjustControl(const LayoutStep&) override {}
    int ProgressRange() override { return 100; }
    std::optional<std::string> ChooseFile(const FileDialogRequest&) override { return chosen; }
    void ShowAboutBox() override {}
    int FocusedControl() override { return 0; }
    void FocusControl(int) override {}
    bool AskYesNo(std::string_view) override { return true; }
    void WithdrawQuestion() override {}
    std::optional<std::string> chosen;
  };

  SimBus bus;
  WatchedWindow screen;
  Host host;
  SessionRecorder events;
  std::shared_ptr<SimUpdateDevice> device;
  SimDeviceId deviceId = kNoDevice;
  std::unique_ptr<DialogShell> shell;
};

}  // namespace brelmox::test
