// SPDX-License-Identifier: MIT
#pragma once
// The main window's scenarios, written once for every dialog: each harness (Qt offscreen,
// Win32 under Wine) implements DialogDriver over its own window and runs every entry of
// kDialogScenarios. Controls are named by their names in ui/control_ids.h; the timers do not
// run by themselves but are ticked by hand, so every step is exact; the link's workers still
// run, and WaitUntil lets the window thread apply what they posted meanwhile. Each window keeps
// its support logs as the program does, in a state folder of its own (XDG_STATE_HOME or
// LOCALAPPDATA, set while the driver lives).

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hid/platform/sim/device/sim_update_device.h"
#include "image/firmware_image.h"
#include "res/maker.h"
#include "session/instruction_text.h"
#include "session/refusal_words.h"
#include "session/status_texts.h"
#include "session/update_session.h"
#include "tests/support/scoped_environment.h"
#include "ui/control_ids.h"
#include "ui/dialog_shell.h"

namespace brelmox::test {

// What a message box showed before the driver pressed its OK button.
struct MessageBoxSeen {
  bool opened = false;
  std::string text;
  std::string caption;
  bool onlyOk = false;              // one button, OK
  std::optional<bool> warningIcon;  // nullopt where the harness cannot tell
};

// What the close question showed before the driver answered it.
struct QuestionSeen {
  bool opened = false;
  std::string text;
  std::string caption;
  bool yesNo = false;        // two buttons, Yes and No
  bool noByDefault = false;  // No is the default button
  bool withdrawn = false;    // it closed by itself before the driver answered
};

enum class EndWay { kEscape, kEnter, kCloseBox };
enum class Key { kTab, kSpace, kEnter, kEscape };

class DialogDriver {
 public:
  virtual ~DialogDriver() = default;

  // The bus: a KV874C flash unit with these faults; its removal.
  virtual void Plug(SimUpdateDeviceFaults faults = {}) = 0;
  virtual void Unplug() = 0;
  virtual SimUpdateDevice& Device() = 0;
  virtual std::size_t OpenHandles() = 0;
  // An image file for model `name` with `pages` pages; `corrupt` spoils its CRC.
  virtual std::string WriteImage(std::string_view fileName, std::string_view name, int pages,
                                 bool corrupt = false) = 0;

  // One tick of a timer, as the window thread runs it.
  virtual void Tick(int timerId, int times = 1) = 0;
  // Polls until `done` holds while the window thread goes on; no time limit.
  virtual void WaitUntil(const std::function<bool()>& done) = 0;
  // A click on a button that opens no box.
  virtual void Click(int controlId) = 0;
  // Browse, answering the file dialog with `path`, or cancelling it.
  virtual void Browse(const std::optional<std::string>& path) = 0;
  // Browse with a file the window refuses: reads the message box and presses its OK button.
  virtual MessageBoxSeen BrowseIntoMessageBox(const std::string& path) = 0;
  // Files dropped on the window, as a file manager drops them; returns once the window has
  // handled the drop.
  virtual void Drop(const std::vector<std::string>& paths) = 0;
  // A drop of a file the window refuses: reads the message box and presses its OK button.
  virtual MessageBoxSeen DropIntoMessageBox(const std::string& path) = 0;
  // A click on a button that opens a message box: reads it and presses its OK button.
  virtual MessageBoxSeen ClickIntoMessageBox(int controlId) = 0;
  // About: whether the About box opened (it is closed again).
  virtual bool AboutOpens() = 0;
  // Ends the window and waits until it has gone; a question opening instead is a failure (and
  // is answered Yes).
  virtual void End(EndWay way) = 0;
  // Asks the window to end while an update runs and answers the question it opens, Yes or No,
  // after `meanwhile` has run with the question up. Returns once the window has ended (Yes) or
  // the question has closed; nothing opened when the window ended without one.
  virtual QuestionSeen EndAnsweringQuestion(EndWay way, bool yes,
                                            const std::function<void()>& meanwhile = {}) = 0;
  // A key as the keyboard sends it, to the control with the focus; returns once the window has
  // handled it, or has ended. False, and nothing sent, when no enabled control of the window
  // has the focus: the system hands such a key to nobody.
  virtual bool PressKey(Key key) = 0;
  // PressKey, for a key that may open a modal box over the window: returns whether one opened
  // (it is closed again).
  virtual bool PressKeyOpeningABox(Key key) = 0;
  // PressKey, for a key on Browse: its file dialog is answered with `path`.
  virtual bool PressKeyChoosingFile(Key key, const std::string& path) = 0;
  // Whether the window has ended.
  virtual bool Ended() = 0;

  // The window as the user sees it.
  virtual std::string WindowTitle() = 0;
  virtual std::string Text(int controlId) = 0;
  virtual bool Enabled(int controlId) = 0;
  virtual int Bar() = 0;
  virtual bool HasFocus(int controlId) = 0;
  // The control with the focus; 0 when none of the window's controls has it.
  virtual int FocusedControl() = 0;
  // The logic's own record, and the waits it made.
  virtual SessionSnapshot Snapshot() = 0;
  virtual std::vector<std::chrono::milliseconds> Sleeps() = 0;
  // The caption of the program's message boxes.
  virtual std::string ProgramName() = 0;
  // The state folder the window's support logs go under.
  virtual std::filesystem::path StateFolder() = 0;

  // A failed check, reported by the harness's test framework.
  virtual void Fail(const std::string& what) = 0;
};

struct DialogScenario {
  const char* name;
  void (*run)(DialogDriver&);
};

namespace scenario {

inline constexpr std::string_view kDeviceText = "QARVELT\tKV874C DFU";
constexpr int kProgress = UpdateSession::kProgressTimer;
constexpr int kWatchdog = UpdateSession::kWatchdogTimer;
constexpr int kDeviceTimer = UpdateSession::kDeviceTimer;
constexpr std::array<int, 3> kButtons{control::kBrowse, control::kStart, control::kAbout};

inline void Expect(DialogDriver& d, bool ok, const std::string& what) {
  if (!ok) d.Fail(what);
}

template <typename A, typename B>
void ExpectEq(DialogDriver& d, const A& actual, const B& expected, std::string_view what) {
  if (actual == expected) return;
  std::ostringstream text;
  text << what << ": got \"" << actual << "\", expected \"" << expected << "\"";
  d.Fail(text.str());
}

inline bool ButtonsAre(DialogDriver& d, bool enabled) {
  for (int id : kButtons) {
    if (d.Enabled(id) != enabled) return false;
  }
  return true;
}

// Whether keys reach the window: an enabled control of it has the focus.
inline bool KeysReachTheWindow(DialogDriver& d) {
  const int focused = d.FocusedControl();
  return focused != 0 && d.Enabled(focused);
}

inline SimUpdateDeviceFaults HoldingAnswers() {
  SimUpdateDeviceFaults faults;
  faults.holdAnswers = true;
  return faults;
}

// Finds the device, chooses a fitting image and lets the next refresh enable Start. Returns
// the image's path.
inline std::string ConnectAndLoad(DialogDriver& d) {
  d.Tick(kDeviceTimer);
  const std::string image = d.WriteImage("kv874c.dfu", "KV874C", 3);
  d.Browse(image);
  d.Tick(kDeviceTimer);
  Expect(d, d.Enabled(control::kStart), "Start enabled once a fitting image is chosen");
  return image;
}

// Once the window has ended: exactly one support log in its state folder, which ended with
// this result and status text.
inline void ExpectOneLog(DialogDriver& d, std::string_view result, std::string_view status) {
  std::vector<std::string> logs;
  std::error_code error;
  const std::filesystem::path folder = d.StateFolder() / kLogFolderUnderState;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::ifstream in(it->path(), std::ios::binary);
    logs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ExpectEq(d, logs.size(), 1u, "support logs in " + folder.string());
  if (logs.size() != 1) return;
  const std::string end =
      "\"result\":\"" + std::string(result) + "\",\"status\":\"" + std::string(status) + "\"}";
  Expect(d, logs[0].find(end) != std::string::npos, "the log's end: " + end + ":\n" + logs[0]);
}

// Releases the device's held answers until the update has ended, which must be well. Should
// the watchdog give up meanwhile, the status reads "Time out." and the check fails.
inline void RunHeldUpdateToItsEnd(DialogDriver& d) {
  d.WaitUntil([&] {
    d.Device().ReleaseHeldAnswers();
    const std::string status = d.Text(control::kStatusLine);
    return status == status_text::kUpdated || status == status_text::kTimeOut;
  });
  ExpectEq(d, d.Text(control::kStatusLine), status_text::kUpdated, "status at the end");
}

// Starts an update and lets the refresh turn every button off.
inline void StartUpdate(DialogDriver& d) {
  d.Click(control::kStart);
  d.Tick(kDeviceTimer);
  Expect(d, d.Snapshot().updating, "an update runs");
  Expect(d, ButtonsAre(d, false), "every button off while the update runs");
}

inline void StartUpState(DialogDriver& d) {
  ExpectEq(d, d.WindowTitle(), "Brelmox Updater", "title");
  const std::pair<int, std::string_view> texts[] = {
      {control::kBrowse, "Browse"},
      {control::kStart, "Start"},
      {control::kDeviceText, status_text::kDisconnect},
      {control::kStatusLine, ""},
      {control::kPathBox, ""},
      {control::kAbout, "About"},
      {control::kDeviceLabel, "Device Infor:"},
      {control::kFirmwareLabel, "Firmware Infor:"},
      {control::kFirmwareText, ""},
      {control::kFileLabel, "Firmware:"},
      {control::kInstructions, kInstructionText},
      {control::kUpdateHint, "Please get latest update at:"},
      {control::kWebLink, maker::kWebAddress},
  };
  for (const auto& [id, text] : texts) ExpectEq(d, d.Text(id), text, std::to_string(id));
  Expect(d, d.Enabled(control::kBrowse), "Browse enabled");
  Expect(d, !d.Enabled(control::kStart), "Start disabled");
  Expect(d, d.Enabled(control::kAbout), "About enabled");
  Expect(d, !d.Enabled(control::kPathBox), "path box disabled");
  ExpectEq(d, d.Bar(), 0, "bar");
  Expect(d, d.HasFocus(control::kBrowse), "Browse has the focus");
  // With no device and no image nothing asks for a refresh: the buttons never change.
  d.Tick(kDeviceTimer, 5);
  Expect(d,
         d.Enabled(control::kBrowse) && !d.Enabled(control::kStart) && d.Enabled(control::kAbout),
         "buttons unchanged after five device ticks");
  ExpectEq(d, d.Text(control::kDeviceText), status_text::kDisconnect, "device text");
}

inline void DeviceFound(DialogDriver& d) {
  d.Plug();
  d.Tick(kDeviceTimer);
  ExpectEq(d, d.Text(control::kDeviceText), kDeviceText, "device text");
  Expect(d, d.Snapshot().connected, "connected");
  Expect(d, !d.Enabled(control::kStart), "Start disabled without an image");
  Expect(d, d.Enabled(control::kBrowse) && d.Enabled(control::kAbout), "Browse and About on");
}

// A fitting image fills the path box and the firmware text, and enables Start at the next
// refresh, not before; a cancelled Browse changes nothing.
inline void ImageChosen(DialogDriver& d) {
  d.Plug();
  d.Tick(kDeviceTimer);
  d.Browse(std::nullopt);
  d.Tick(kDeviceTimer);
  ExpectEq(d, d.Text(control::kPathBox), "", "path box after a cancelled Browse");
  ExpectEq(d, d.Snapshot().imagePath, "", "image path after a cancelled Browse");
  Expect(d, !d.Enabled(control::kStart), "Start off after a cancelled Browse");

  const std::string image = d.WriteImage("chosen.dfu", "KV874C", 3);
  d.Browse(image);
  ExpectEq(d, d.Text(control::kPathBox), image, "path box");
  ExpectEq(d, d.Text(control::kFirmwareText), "KV874C\t2.00", "firmware text");
  Expect(d, !d.Enabled(control::kStart), "Start not enabled before the refresh");
  d.Tick(kDeviceTimer);
  Expect(d, d.Enabled(control::kStart), "Start enabled at the refresh");
}

// An image for another model loads, but Start stays off.
inline void ModelMismatch(DialogDriver& d) {
  d.Plug();
  d.Tick(kDeviceTimer);
  d.Browse(d.WriteImage("kv317p.dfu", "KV317P", 2));
  ExpectEq(d, d.Text(control::kFirmwareText), "KV317P\t2.00", "firmware text");
  d.Tick(kDeviceTimer);
  Expect(d, !d.Enabled(control::kStart), "Start off for another model's image");
  Expect(d, d.Enabled(control::kBrowse) && d.Enabled(control::kAbout), "Browse and About on");
  Expect(d, !d.Snapshot().compatible, "image not compatible");
}

// The status line and the bar follow the transfer; the buttons are off while it runs and back
// at the first refresh after it has ended well. The window leaves one log of it.
inline void WholeUpdate(DialogDriver& d) {
  d.Plug(HoldingAnswers());
  const std::string image = ConnectAndLoad(d);
  d.Click(control::kStart);
  ExpectEq(d, d.Text(control::kStatusLine), "Updating....0%", "status line at Start");
  // Before the refresh, Browse and About are still enabled but do nothing.
  Expect(d, !d.AboutOpens(), "About opens nothing while the update runs");
  d.Browse(d.WriteImage("other.dfu", "KV874C", 2));
  ExpectEq(d, d.Text(control::kPathBox), image, "path box while the update runs");
  d.Tick(kDeviceTimer);
  Expect(d, ButtonsAre(d, false), "every button off while the update runs");

  // The header's answer releases the first page; the device holds its answer to the page.
  d.Device().ReleaseHeldAnswers();
  d.WaitUntil([&] { return d.Snapshot().packetIndex == 19; });
  d.Tick(kProgress);
  ExpectEq(d, d.Bar(), 19 * 100 / 57, "bar after the first page");
  ExpectEq(d, d.Text(control::kStatusLine), "Updating....33.3%", "status after the first page");

  RunHeldUpdateToItsEnd(d);
  Expect(d, d.Device().Model().ResetReceived(), "the device got the reset packet");
  d.Tick(kProgress);
  ExpectEq(d, d.Bar(), 100, "bar at the end");
  d.Tick(kDeviceTimer);
  Expect(d, ButtonsAre(d, true), "every button back on");
  d.End(EndWay::kCloseBox);
  ExpectOneLog(d, "success", status_text::kUpdated);
}

inline void TimeOutWithTheDeviceStillThere(DialogDriver& d) {
  SimUpdateDeviceFaults faults;
  faults.noAnswerAt = 0;  // the header is never answered
  d.Plug(faults);
  ConnectAndLoad(d);
  StartUpdate(d);
  int ticks = 0;
  while (d.Text(control::kStatusLine) != status_text::kTimeOut && ticks < 1000) {
    d.Tick(kWatchdog);
    ++ticks;
  }
  ExpectEq(d, d.Text(control::kStatusLine), status_text::kTimeOut, "status");
  Expect(d, ticks > 100, "the watchdog waited its hundred ticks");
  ExpectEq(d, d.Bar(), 0, "bar");
  Expect(d, d.Snapshot().connected, "reconnected");
  const auto sleeps = d.Sleeps();
  ExpectEq(d, std::count(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(50)), 1,
           "50 ms waits");
  ExpectEq(d, d.Text(control::kDeviceText), kDeviceText, "device text");
  d.Tick(kDeviceTimer);
  Expect(d, ButtonsAre(d, true), "every button back on");
  d.End(EndWay::kCloseBox);
  ExpectOneLog(d, "time out", status_text::kTimeOut);
}

inline void TimeOutAfterTheDeviceWentAway(DialogDriver& d) {
  d.Plug(HoldingAnswers());
  ConnectAndLoad(d);
  StartUpdate(d);
  d.Unplug();
  d.WaitUntil([&] { return d.Text(control::kDeviceText) == status_text::kDisconnect; });
  d.Tick(kDeviceTimer);  // the removal's refresh comes while the update still runs
  d.Tick(kWatchdog, 101);
  ExpectEq(d, d.Text(control::kStatusLine), status_text::kTimeOut, "status");
  Expect(d, !d.Snapshot().connected, "not connected");
  d.Tick(kDeviceTimer, 3);
  Expect(d, ButtonsAre(d, false), "every button stays off without the device");

  d.Plug();
  d.Tick(kDeviceTimer);
  ExpectEq(d, d.Text(control::kDeviceText), kDeviceText, "device text once it is back");
  Expect(d, ButtonsAre(d, true), "every button on once it is back");
}

// What the message box says for the file at `path`: the loader's refusal in the table's words.
inline std::string RefusalMessageFor(const std::string& path) {
  FirmwareImage image;
  ProtocolMode mode = ProtocolMode::kV;
  const DeviceIdentity noDevice;
  return RefusalMessage(RefusalFactsOf(path, SelectImageFile(image, path, {mode, noDevice})));
}

// A file whose CRC is wrong is refused in a warning box with OK only, titled with the
// program's name; the box says why on a line of its own, whole.
template <bool dropped>
void RefusedFileInAMessageBox(DialogDriver& d) {
  d.Plug();
  d.Tick(kDeviceTimer);
  const std::string bad = d.WriteImage("bad.dfu", "KV874C", 2, /*corrupt=*/true);
  const MessageBoxSeen box = dropped ? d.DropIntoMessageBox(bad) : d.BrowseIntoMessageBox(bad);
  Expect(d, box.opened, "a message box opened");
  ExpectEq(d, box.text, RefusalMessageFor(bad), "message");
  Expect(d, box.text.starts_with("unsupport file-4.\nThe stored CRC 0x"), "reason on line two");
  ExpectEq(d, box.caption, d.ProgramName(), "caption");
  Expect(d, box.onlyOk, "OK is its only button");
  Expect(d, box.warningIcon.value_or(true), "a warning icon");
  d.Tick(kDeviceTimer);
  Expect(d, !d.Enabled(control::kStart), "Start off");
  Expect(d, d.Enabled(control::kBrowse), "Browse on");
}

// An image with a header and no pages is refused, whether Start reads it afresh or it is chosen:
// nothing is sent, nothing says the device was updated, and Start goes off at the next refresh.
inline void EmptyImageRefused(DialogDriver& d) {
  d.Plug();
  const std::string image = ConnectAndLoad(d);
  d.WriteImage("kv874c.dfu", "KV874C", 0);  // the chosen file loses its pages on disk
  const MessageBoxSeen started = d.ClickIntoMessageBox(control::kStart);
  const std::string noFirmware =
      RefusalMessage({.path = image, .reason = ImageRefusal::kNoFirmware});
  ExpectEq(d, started.text, noFirmware, "message at Start");
  Expect(d, !d.Snapshot().updating, "no update begins");
  d.Tick(kDeviceTimer);
  Expect(d, !d.Enabled(control::kStart), "Start off at the refresh");
  const MessageBoxSeen chosen = d.BrowseIntoMessageBox(image);
  ExpectEq(d, chosen.text, noFirmware, "message when chosen");
  d.Tick(kDeviceTimer);
  Expect(d, !d.Enabled(control::kStart), "Start stays off");
  ExpectEq(d, d.Text(control::kStatusLine), "", "status line");
  ExpectEq(d, d.Device().ReportsReceived(), std::size_t{0}, "reports the device received");
}

// Files dropped on the window choose the first of them as Browse would; while an update runs a
// drop changes nothing and opens no box.
inline void DroppedFiles(DialogDriver& d) {
  d.Plug(HoldingAnswers());
  d.Tick(kDeviceTimer);
  const std::string image = d.WriteImage("dropped.dfu", "KV874C", 3);
  const std::string other = d.WriteImage("other.dfu", "KV317P", 2);
  d.Drop({image, other});
  ExpectEq(d, d.Text(control::kPathBox), image, "path box");
  ExpectEq(d, d.Text(control::kFirmwareText), "KV874C\t2.00", "firmware text");
  d.Tick(kDeviceTimer);
  Expect(d, d.Enabled(control::kStart), "Start enabled at the refresh");

  StartUpdate(d);
  d.Drop({other});
  ExpectEq(d, d.Text(control::kPathBox), image, "path box after a drop during the update");
  ExpectEq(d, d.Snapshot().imagePath, image, "image path after a drop during the update");
  ExpectEq(d, d.Text(control::kFirmwareText), "KV874C\t2.00", "firmware text");
  Expect(d, d.Snapshot().updating, "the update goes on");
}

// The question a close in mid-update opens, with Yes and No and No the default.
inline void ExpectCloseQuestion(DialogDriver& d, const QuestionSeen& seen) {
  Expect(d, seen.opened, "a question opened");
  ExpectEq(d, seen.text, kCloseQuestion, "question");
  ExpectEq(d, seen.caption, d.ProgramName(), "caption");
  Expect(d, seen.yesNo, "Yes and No are its buttons");
  Expect(d, seen.noByDefault, "No is the default");
}

// However the window is asked to end in mid-update, it asks first; Yes ends it, the link
// closed before the window goes.
template <EndWay way>
void EndsMidUpdate(DialogDriver& d) {
  d.Plug(HoldingAnswers());
  ConnectAndLoad(d);
  StartUpdate(d);
  Expect(d, d.OpenHandles() > 0, "the link is open");
  ExpectCloseQuestion(d, d.EndAnsweringQuestion(way, /*yes=*/true));
  Expect(d, d.Ended(), "Yes ends the window");
  ExpectEq(d, d.OpenHandles(), std::size_t{0}, "open handles once the window has ended");
  if (way == EndWay::kCloseBox) {
    const auto sleeps = d.Sleeps();
    Expect(d, sleeps == std::vector{std::chrono::milliseconds(50)}, "the close box's 50 ms wait");
  }
  // Later answers reopen nothing: the timers have ended with the window.
  d.Device().ReleaseHeldAnswers();
  ExpectEq(d, d.OpenHandles(), std::size_t{0}, "open handles after late answers");
}

// No keeps the window and the update, which goes on to its end; then the same request ends
// the window without a question (Escape for Enter, which now presses Start: it has the focus
// back).
template <EndWay way>
void EndMidUpdateAnsweredNo(DialogDriver& d) {
  d.Plug(HoldingAnswers());
  ConnectAndLoad(d);
  StartUpdate(d);
  ExpectCloseQuestion(d, d.EndAnsweringQuestion(way, /*yes=*/false));
  Expect(d, !d.Ended(), "No keeps the window");
  Expect(d, d.Snapshot().updating, "the update goes on");
  RunHeldUpdateToItsEnd(d);
  d.Tick(kProgress);
  d.Tick(kDeviceTimer);
  Expect(d, ButtonsAre(d, true), "every button back on");
  d.End(way == EndWay::kEnter ? EndWay::kEscape : way);
  Expect(d, d.Ended(), "the window ends without a question after the update");
  ExpectOneLog(d, "success", status_text::kUpdated);
}

// The update ends while the question is up: the question goes by itself, and the window stays,
// showing how the update ended, with the focus back on Start.
inline void UpdateEndsUnderTheCloseQuestion(DialogDriver& d) {
  d.Plug(HoldingAnswers());
  ConnectAndLoad(d);
  StartUpdate(d);
  const QuestionSeen seen = d.EndAnsweringQuestion(EndWay::kEscape, /*yes=*/true, [&] {
    RunHeldUpdateToItsEnd(d);
    d.Tick(kProgress);
    d.Tick(kDeviceTimer);
  });
  ExpectCloseQuestion(d, seen);
  Expect(d, seen.withdrawn, "the question withdrawn once the update had ended");
  Expect(d, !d.Ended(), "the window stays");
  ExpectEq(d, d.Text(control::kStatusLine), status_text::kUpdated, "status");
  Expect(d, ButtonsAre(d, true), "every button back on");
  ExpectEq(d, d.FocusedControl(), control::kStart, "the focus back on Start");
}

// An update started from the keyboard: the focus never stays on a control that Start's
// update disables, it returns to Start when the update has ended, and Tab and Escape work
// from then on.
inline void KeyboardStartedUpdate(DialogDriver& d) {
  d.Plug(HoldingAnswers());
  ConnectAndLoad(d);
  for (int tabs = 0; tabs < 8 && d.FocusedControl() != control::kStart; ++tabs) {
    Expect(d, d.PressKey(Key::kTab), "Tab reaches the window before the update");
  }
  ExpectEq(d, d.FocusedControl(), control::kStart, "Tab brings the focus to Start");
  Expect(d, d.PressKey(Key::kSpace), "Space reaches Start");
  Expect(d, d.Snapshot().updating, "Space on Start begins the update");
  if (!d.Snapshot().updating) return;  // nothing would end the wait below
  Expect(d, KeysReachTheWindow(d), "an enabled control has the focus after Space");
  ExpectEq(d, d.FocusedControl(), control::kProgressBar, "the focus on the bar after Space");
  d.Tick(kDeviceTimer);
  Expect(d, ButtonsAre(d, false), "every button off while the update runs");
  Expect(d, KeysReachTheWindow(d), "an enabled control has the focus while the update runs");
  ExpectEq(d, d.FocusedControl(), control::kProgressBar, "the focus on the bar while it runs");

  RunHeldUpdateToItsEnd(d);
  Expect(d, KeysReachTheWindow(d), "an enabled control has the focus as the update ends");
  d.Tick(kProgress);
  d.Tick(kDeviceTimer);
  Expect(d, ButtonsAre(d, true), "every button back on");
  ExpectEq(d, d.FocusedControl(), control::kStart, "the focus back on Start");

  const int before = d.FocusedControl();
  Expect(d, d.PressKey(Key::kTab), "Tab reaches the window after the update");
  Expect(d, d.FocusedControl() != before && KeysReachTheWindow(d),
         "Tab moves the focus to another enabled control");
  Expect(d, d.PressKey(Key::kEscape), "Escape reaches the window after the update");
  Expect(d, d.Ended(), "Escape ends the window");
  ExpectEq(d, d.OpenHandles(), std::size_t{0}, "open handles once the window has ended");
}

// Keyboard only: Tab goes round Browse, Start, About and the maker's link in the template's
// order, and Enter and Space each press the button with the focus.
inline void KeyboardPressesEachButton(DialogDriver& d) {
  d.Plug(HoldingAnswers());
  d.Tick(kDeviceTimer);
  const auto tabTo = [&](int id) {
    for (int tabs = 0; tabs < 5 && d.FocusedControl() != id; ++tabs) d.PressKey(Key::kTab);
    ExpectEq(d, d.FocusedControl(), id, "Tab reaches the control");
  };
  tabTo(control::kBrowse);
  for (int next : {control::kAbout, control::kWebLink, control::kBrowse}) {
    Expect(d, d.PressKey(Key::kTab), "Tab reaches the window");
    ExpectEq(d, d.FocusedControl(), next, "Tab's next control while Start is off");
  }

  Expect(d, d.PressKeyChoosingFile(Key::kEnter, d.WriteImage("enter.dfu", "KV874C", 3)),
         "Enter reaches Browse");
  ExpectEq(d, d.Text(control::kFirmwareText), "KV874C\t2.00", "firmware text after Enter");
  const std::string image = d.WriteImage("space.dfu", "KV874C", 3);
  Expect(d, d.PressKeyChoosingFile(Key::kSpace, image), "Space reaches Browse");
  ExpectEq(d, d.Text(control::kPathBox), image, "path box after Space on Browse");
  d.Tick(kDeviceTimer);

  tabTo(control::kBrowse);
  for (int next : {control::kStart, control::kAbout, control::kWebLink, control::kBrowse}) {
    Expect(d, d.PressKey(Key::kTab), "Tab reaches the window");
    ExpectEq(d, d.FocusedControl(), next, "Tab's next control in the template's order");
  }

  tabTo(control::kAbout);
  for (Key key : {Key::kSpace, Key::kEnter}) {
    Expect(d, d.PressKeyOpeningABox(key), "a key on About opens its box");
    ExpectEq(d, d.FocusedControl(), control::kAbout, "the focus back on About after its box");
  }

  tabTo(control::kStart);
  Expect(d, d.PressKey(Key::kEnter), "Enter reaches Start");
  Expect(d, d.Snapshot().updating, "Enter on Start begins the update");
  if (!d.Snapshot().updating) return;  // nothing would end the wait below
  d.Tick(kDeviceTimer);
  Expect(d, KeysReachTheWindow(d), "an enabled control has the focus while the update runs");
  RunHeldUpdateToItsEnd(d);
}

// About opens its box while no update runs.
inline void About(DialogDriver& d) {
  Expect(d, d.AboutOpens(), "About opens its box");
  d.Plug();
  d.Tick(kDeviceTimer);
  Expect(d, d.AboutOpens(), "About opens its box with a device connected");
}

}  // namespace scenario

inline constexpr std::array<DialogScenario, 21> kDialogScenarios{{
    {"StartUpState", scenario::StartUpState},
    {"DeviceFound", scenario::DeviceFound},
    {"ImageChosen", scenario::ImageChosen},
    {"ModelMismatch", scenario::ModelMismatch},
    {"WholeUpdate", scenario::WholeUpdate},
    {"TimeOutWithTheDeviceStillThere", scenario::TimeOutWithTheDeviceStillThere},
    {"TimeOutAfterTheDeviceWentAway", scenario::TimeOutAfterTheDeviceWentAway},
    {"RefusedFileInAMessageBox", scenario::RefusedFileInAMessageBox<false>},
    {"EmptyImageRefused", scenario::EmptyImageRefused},
    {"DroppedFiles", scenario::DroppedFiles},
    {"RefusedDroppedFileInAMessageBox", scenario::RefusedFileInAMessageBox<true>},
    {"EscapeMidUpdate", scenario::EndsMidUpdate<EndWay::kEscape>},
    {"EnterMidUpdate", scenario::EndsMidUpdate<EndWay::kEnter>},
    {"CloseBoxMidUpdate", scenario::EndsMidUpdate<EndWay::kCloseBox>},
    {"EscapeMidUpdateAnsweredNo", scenario::EndMidUpdateAnsweredNo<EndWay::kEscape>},
    {"EnterMidUpdateAnsweredNo", scenario::EndMidUpdateAnsweredNo<EndWay::kEnter>},
    {"CloseBoxMidUpdateAnsweredNo", scenario::EndMidUpdateAnsweredNo<EndWay::kCloseBox>},
    {"UpdateEndsUnderTheCloseQuestion", scenario::UpdateEndsUnderTheCloseQuestion},
    {"KeyboardStartedUpdate", scenario::KeyboardStartedUpdate},
    {"KeyboardPressesEachButton", scenario::KeyboardPressesEachButton},
    {"About", scenario::About},
}};

}  // namespace brelmox::test
