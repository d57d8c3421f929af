// SPDX-License-Identifier: MIT
#include "hid/platform/linux/hidraw_notice_monitor.h"

#include <libudev.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "hid/platform/linux/linux_udev.h"

namespace brelmox {
namespace {

// Turns udev events for hidraw nodes into arrival and removal notices and hands them to one
// receiver. SetReceiver stores the receiver and starts a thread that sleeps in poll on two
// descriptors, the monitor's socket and a stop event. An event that NoticeFromUevent accepts goes
// to Deliver, which calls the receiver under receiverMutex_. Stop sets the stop event and joins
// the thread, so it must run on a different thread from the monitor's.
struct MonitorDeleter {
  void operator()(udev_monitor* monitor) const { udev_monitor_unref(monitor); }
};
using UdevMonitor = std::unique_ptr<udev_monitor, MonitorDeleter>;

const char* MonitorSource() {
  std::error_code error;
  return std::filesystem::exists("/run/udev/control", error) ? "udev" : "kernel";
}

// libudev returns null for a property the event lacks, and a string_view must not be built from
// null. The empty view makes NoticeFromUevent give no notice.
std::string_view View(const char* text) {
  return text == nullptr ? "" : text;
}

}  // namespace

std::optional<DeviceNotice> NoticeFromUevent(std::string_view action, std::string_view devnode) {
  if (devnode.empty()) return std::nullopt;
  DeviceNotice notice;
  if (action == "add") {
    notice.event = DeviceNotice::Event::kArrival;
  } else if (action == "remove") {
    notice.event = DeviceNotice::Event::kRemoveComplete;
  } else {
    return std::nullopt;
  }
  notice.isDeviceInterface = true;
  notice.interfaceName = std::string(devnode);
  return notice;
}

HidrawNoticeMonitor::~HidrawNoticeMonitor() {
  Stop();
}

void HidrawNoticeMonitor::SetReceiver(DeviceNoticeReceiver* receiver) {
  // Stops before taking receiverMutex_: the monitor thread may be waiting for that mutex in
  // Deliver, and joining it with the mutex held would deadlock.
  if (receiver == nullptr) Stop();
  {
    MutexLock lock(receiverMutex_);
    receiver_ = receiver;
  }
  if (receiver != nullptr && !thread_.joinable()) Start();
}

void HidrawNoticeMonitor::Start() {
  // The context and monitor are made here so that failure is known at once; from then on only
  // the monitor thread uses them.
  std::shared_ptr<udev> context(udev_new(), udev_unref);
  if (!context) return;
  UdevMonitor monitor(udev_monitor_new_from_netlink(context.get(), MonitorSource()));
  // The filter comes before enabling, since libudev installs it on the socket at that point.
  if (!monitor ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0) {
    return;
  }
  try {
    stop_ = std::make_unique<EventFd>();
    thread_ = std::thread([this, context, monitor = std::move(monitor), stopFd = stop_->fd()] {
      std::array<pollfd, 2> fds{
          {{udev_monitor_get_fd(monitor.get()), POLLIN, 0}, {stopFd, POLLIN, 0}}};
      for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
          if (errno == EINTR) continue;
          return;  // cannot wait any more: notices end, polling still finds devices
        }
        // Looked at first, so a run of device events cannot delay Stop.
        if (fds[1].revents != 0) return;
        if (fds[0].revents & (POLLERR | POLLNVAL)) return;
        if (fds[0].revents & POLLIN) {
          UdevDevice device(udev_monitor_receive_device(monitor.get()));
          if (!device) continue;
          if (const auto notice = NoticeFromUevent(View(udev_device_get_action(device.get())),
                                                   View(udev_device_get_devnode(device.get())))) {
            Deliver(*notice);
          }
        }
      }
    });
  } catch (const std::system_error&) {
    // thread_ is still not joinable here, so the next SetReceiver with a receiver tries again.
    stop_.reset();
  }
}

void HidrawNoticeMonitor::Stop() {
  if (!thread_.joinable()) return;
  stop_->Set();
  thread_.join();
  stop_.reset();
}

void HidrawNoticeMonitor::Deliver(const DeviceNotice& notice) {
  MutexLock lock(receiverMutex_);
  if (receiver_ != nullptr) receiver_->PostDeviceNotice(notice);
}

}  // namespace brelmox
