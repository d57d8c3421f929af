// SPDX-License-Identifier: MIT
#pragma once
// The page's link, on the page's one thread: the browser finds and opens the device
// asynchronously and reports back (DeviceOpened, DeviceAbsent, DeviceRemoved), input reports
// and the settling of each write come as calls. Every open starts a new link session; replies and
// write ends name the session they belong to, and those of a closed session are dropped.
//
// Writes follow the threaded link's rules: one write under way at a time, a write made while one
// is under way waits in a one-slot queue and is started when the first ends, without a
// completion for the first; a write that fails ends with no completion (the watchdog ends the
// transfer).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "hid/update_link.h"
#include "protocol/packets.h"

namespace brelmox {

// What the page does for its link (the page's JavaScript).
class PagePort {
 public:
  virtual ~PagePort() = default;
  // Looks for a granted device with the updater's ids and opens it, after `afterMs` (the settle
  // time after a close); answers with DeviceOpened or DeviceAbsent.
  virtual void Look(int afterMs) = 0;
  // Closes the open device; no event of it follows.
  virtual void Close() = 0;
  // Sends one output report (report id 0, then the packet); answers with OnWriteEnded.
  virtual void Send(std::uint32_t session, std::span<const std::uint8_t, kPacketSize> packet) = 0;
};

class PageLink final : public UpdateLink {
 public:
  // How long a look after a time-out waits: the threaded link's settle time.
  static constexpr int kSettleMs = 50;

  explicit PageLink(PagePort& port) : port_(port) {}

  // UpdateLink.
  void Attach(LinkEvents& events) override { events_ = &events; }
  void PollDevice() override;
  // Only to start a look: the browser tells of the open device's removal, and a look held by
  // the page is answered when the browser tells of a change.
  bool NeedsPolling() const override { return !connected_ && !looking_; }
  // The page has no device notices: the browser tells of its device's removal (DeviceRemoved).
  void OnDeviceChange(const DeviceNotice& /*notice*/) override {}
  void OnClose() override { End(); }
  void ReconnectAfterTimeout() override;
  void End() override;
  void Write(const std::uint8_t* report, std::uint8_t length) override;
  bool Connected() const override { return connected_; }
  const LinkIdentity& Identity() const override { return identity_; }
  // The browser does not tell where on the bus a device is.
  std::string Place() const override { return {}; }

  // The page's answers. DeviceOpened returns the new link session.
  std::uint32_t DeviceOpened(std::string_view manufacturer, std::string_view product);
  void DeviceAbsent();
  // The open device went away: its link closes.
  void DeviceRemoved();
  // An input report's 64 data bytes, and the end of a write, of a link session.
  void OnInputReport(std::uint32_t session, std::span<const std::uint8_t, kPacketSize> data);
  void OnWriteEnded(std::uint32_t session, bool ok);

 private:
  void Look(int afterMs);
  void CloseLink();

  PagePort& port_;
  LinkEvents* events_ = nullptr;
  bool connected_ = false;
  bool looking_ = false;       // a look is under way
  bool reconnecting_ = false;  // that look follows a time-out: it reports no connect or gone
  std::uint32_t session_ = 0;  // of the open device; every open and close moves it on
  LinkIdentity identity_;
  bool writePending_ = false;
  bool slotFull_ = false;
  std::array<std::uint8_t, kPacketSize> queued_{};
};

}  // namespace brelmox
