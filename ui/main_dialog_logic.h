// SPDX-License-Identifier: MIT
#pragma once
// The main window's behaviour without a toolkit. It owns the device link, the device presence
// handling, the firmware image and the update transfer, and reaches the screen only through a
// WindowPort and time only through the timer ticks its front end hands it. The Qt dialog, the
// command-line tool and the tests are thin front ends over it: each implements WindowPort, runs
// the three timers, forwards clicks and device notices, and calls OnClose/EndDialog at the end.
//
// Threads. Every operation below runs on the front end's window thread, except Snapshot, which
// any thread may call. The link's two workers enter the transfer directly (replies and write
// completions) rather than through the window's message queue: a page turn then costs one lock
// instead of two thread switches. The transfer's entry points and everything they share
// (transfer state, packet buffers, the image record, the protocol mode) are serialised by that
// one lock inside this class, with these rules:
//  - It is never held while the link is closed, so a worker never waits for the window thread
//    (Close waits for the workers).
//  - Nothing from a closed link reaches the transfer: under the lock, before every close (device
//    removed, window closed, watchdog time-out; the watchdog in the very step in which it gives
//    up), the link's events stop being accepted, and only a successful open accepts them again,
//    before its new workers start. A worker that was waiting for the lock meanwhile drops its
//    event.
//  - It is never held while WindowPort::ShowMessage runs, so a front end whose modal message
//    box keeps delivering timer ticks can enter again.
// WindowPort calls made on a worker (status text, progress) must be posted by the front end and
// never waited for. The button-refresh request is one atomic flag.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "hid/platform/hid_platform.h"
#include "hid/presence_events.h"
#include "image/firmware_image.h"
#include "protocol/protocol_mode.h"
#include "protocol/transfer.h"
#include "ui/window_port.h"

namespace brelmox {

class SupportLogStore;

// Sees every report that crosses the link, for traces. Called on the thread that moves the
// report (window thread or a link worker), inside the transfer's serialisation: it must return
// quickly and must not call back into MainDialogLogic.
class ReportObserver {
 public:
  enum class Direction {
    kOut,  // an output report handed to the link's Write (the link may still drop it)
    kIn,   // an input report delivered by the link while its events are accepted
  };
  virtual ~ReportObserver() = default;
  virtual void OnReport(Direction direction, std::span<const std::uint8_t> report,
                        std::chrono::steady_clock::time_point when) = 0;
};

struct MainDialogOptions {
  // The two 50 ms waits of the window thread (after a watchdog close, and in OnClose). Tests
  // inject a recorder; empty means std::this_thread::sleep_for.
  std::function<void(std::chrono::milliseconds)> sleep;
  // Optional; not owned; must outlive the logic. Costs nothing when null.
  ReportObserver* observer = nullptr;
  // The core's events, for a front end that acts on them, after the window has been told.
  // Optional; not owned; must outlive the logic. Transfer events come on any thread inside the
  // transfer's serialisation (return quickly, never call back into the logic); presence events
  // on the window thread.
  TransferEvents* transferEvents = nullptr;
  PresenceEvents* presenceEvents = nullptr;
  // Where the dialog shell keeps a log of each update Start begins (ui/support_log.h); the
  // logic leaves it to the shell. Optional; not owned; must outlive the shell.
  SupportLogStore* supportLog = nullptr;
};

// A consistent copy of what front ends and tests may show or check, taken under the lock.
struct MainDialogSnapshot {
  // Transfer.
  bool updating = false;
  bool active = false;
  TransferStage stage = TransferStage::kIdle;
  TransferPhase phase = TransferPhase::kHeader;
  std::uint16_t packetIndex = 0;
  std::uint16_t totalPackets = 0;
  std::uint32_t payloadSize = 0;
  ProtocolMode protocolMode = ProtocolMode::kV;
  TransferOutcome outcome = TransferOutcome::kNone;  // of the last transfer begun
  // Device link.
  bool connected = false;
  bool startEnabled = false;  // as the last button refresh left Start
  std::string product;        // upper-cased HID product string of the last device opened
  std::string manufacturer;   // upper-cased HID manufacturer string of the last device opened
  std::string devicePath;
  // Image.
  std::string imagePath;  // the file last chosen
  std::string imageName;  // the upper-cased model name of the last match
  std::uint32_t imageModelCode = 0;
  std::string imageVersion;    // the header's version text
  std::uint32_t imageCrc = 0;  // the file's stored CRC
  bool compatible = false;
};

// The window calls a load verdict makes, in this order: a refusal's message box; or, for a
// loaded image, the firmware text, the path box and a button refresh. Nothing for a file that
// could not be opened.
void ShowLoadVerdict(const LoadVerdict& verdict, const FirmwareImage& image, WindowPort& window,
                     RefreshRequest& refreshButtons);

// The image record as the transfer reads it.
TransferImage TransferImageOf(const FirmwareImage& image);

// The window's initialisation texts: every label and button, the instructions, the maker's
// address, the device text "disconnect" and an empty firmware text.
void ShowInitialTexts(WindowPort& window);

// The button refresh of the device timer, once a refresh was requested: while an update runs,
// Start, About and Browse off; otherwise, for a connected device, the model match afresh (the
// firmware text and Start as image and device fit), then About and Browse on. Returns whether
// Start is now on (false also when the device is not connected and Start was left as it was).
bool RefreshButtons(WindowPort& window, bool updating, const DeviceIdentity& device,
                    FirmwareImage& image, ProtocolMode& mode);

// One of the window's timers: its number and period.
struct TimerSpec {
  int id;
  std::chrono::milliseconds period;
};

class MainDialogLogic {
 public:
  // Timer numbers and periods the front end runs from OnInitDialog on.
  static constexpr int kProgressTimer = 1;
  static constexpr int kWatchdogTimer = 2;
  static constexpr int kDeviceTimer = 3;
  static constexpr std::chrono::milliseconds kProgressPeriod{50};
  static constexpr std::chrono::milliseconds kWatchdogPeriod{20};
  static constexpr std::chrono::milliseconds kDevicePeriod{100};
  static constexpr int kDefaultProgressRange = 100;
  // The three timers, in the order they start.
  static constexpr std::array<TimerSpec, 3> kTimers{{
      {kProgressTimer, kProgressPeriod},
      {kWatchdogTimer, kWatchdogPeriod},
      {kDeviceTimer, kDevicePeriod},
  }};

  // `platform`, `window` and `noticeReceiver` are not owned and must outlive this object.
  // `noticeReceiver` is what the link registers for device notices; the front end forwards each
  // notice it receives to OnDeviceChange on its window thread.
  MainDialogLogic(HidPlatform& platform, WindowPort& window, DeviceNoticeReceiver& noticeReceiver,
                  MainDialogOptions options = {});
  // Ends the dialog (EndDialog) if the front end has not: the link is closed and its workers
  // have ended before any member goes away.
  ~MainDialogLogic();

  MainDialogLogic(const MainDialogLogic&) = delete;
  MainDialogLogic& operator=(const MainDialogLogic&) = delete;

  // The window's initialisation: sets every control text (device text "disconnect", firmware
  // text empty, instructions, web link...), prepares the link (ids 0x2F7A, its callbacks), disables
  // Start, takes the progress range, sets the protocol mode to 'V' and clears the transfer's
  // `active`. The front end then starts the three timers and sets the title and geometry. No
  // device is looked for here: the first device-timer tick does that.
  void OnInitDialog(int progressRange = kDefaultProgressRange);

  // A timer tick: 1 the progress, 2 the watchdog (which after a time-out closes the link, waits
  // 50 ms and reconnects), 3 the device poll and then the button refresh. Other ids are ignored.
  void OnTimer(int timerId);

  // The Start button: reloads the chosen image and begins a transfer when it fits the connected
  // device. A rejected file's message is shown after the lock is released.
  void OnStartClicked();

  // Browse: the front end asks BrowseAllowed() (false while an update runs), shows its file
  // dialog, and on OK hands the chosen path to SelectImageFile, which stores it and loads it.
  bool BrowseAllowed() const;
  // Returns false, loading nothing, while an update runs: a load replaces the payload that the
  // transfer is sending.
  bool SelectImageFile(const std::string& path);

  // About: the front end shows its About box only when this is true (no update running).
  bool AboutAllowed() const;

  // A device notice received by the window (removal of the open device closes the link).
  void OnDeviceChange(const DeviceNotice& notice);

  // The close box: closes the link if it is connected, then waits 50 ms. The front end then
  // ends its dialog.
  void OnClose();

  // However the dialog ends (close box, Escape, Enter, end of a command-line run): closes the
  // link if it is open and joins its workers. Idempotent; the destructor calls it too.
  void EndDialog();

  // Any thread.
  MainDialogSnapshot Snapshot() const;

  // Whether a tick of this timer would do anything now: timer 1 while a progress is pending or
  // a transfer is updating, timer 2 while the watchdog is armed, timer 3 always. A front end
  // may stop timers 1 and 2 while they have none; only a transfer that Start begins gives them
  // work again. Any thread.
  bool TimerHasWork(int timerId) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brelmox
