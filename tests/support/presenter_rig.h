// SPDX-License-Identifier: MIT
#pragma once
// The dialogs' presenter over the simulated bus, driven as a dialog drives it (rig/bus_rig.h),
// in a watched window: for the presenter's own tests.

#include <memory>
#include <utility>

#include "rig/bus_rig.h"
#include "tests/support/watched_window.h"
#include "ui/main_dialog_logic.h"

namespace brelmox::test {

class PresenterRig : public BusRig<MainDialogLogic> {
 public:
  // `plugNow` false: the bus starts empty; Plug() adds the device later.
  explicit PresenterRig(DeviceStrings strings = {}, bool plugNow = true)
      : BusRig(logic, std::move(strings), SimUpdateDevice::Timing::kInstant) {
    MainDialogOptions options;
    options.sleep = RecordSleeps();
    options.observer = &observer;
    logic = std::make_unique<MainDialogLogic>(bus, window, notices, std::move(options));
    if (plugNow) Plug();
    logic->OnInitDialog();
  }
  ~PresenterRig() {
    if (logic) logic->EndDialog();
    device->Stop();
    logic.reset();
  }

  WatchedWindow window;
  std::unique_ptr<MainDialogLogic> logic;
};

}  // namespace brelmox::test
