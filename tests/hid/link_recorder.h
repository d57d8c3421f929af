// SPDX-License-Identifier: MIT
#pragma once
// Test helpers for the device link: a recorder of the link's callbacks, a collector of device
// notices, and a bounded wait that only protects a test from hanging.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "hid/platform/hid_platform.h"
#include "hid/usb_hid_device.h"

namespace brelmox {

inline constexpr std::chrono::seconds kHangBound{30};

// Records what the link's two callbacks deliver. Optionally answers every input report by
// writing `answer` back through the link from inside the callback, as the transfer does.
class LinkRecorder {
 public:
  using Report = std::vector<std::uint8_t>;

  void Attach(CUsbHidDevice& link) {
    link_ = &link;
    link.SetCallbacks(&LinkRecorder::OnRead, &LinkRecorder::OnWriteComplete, this);
  }
  void AnswerEachReadWith(Report answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }

  std::vector<Report> Reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  int Completions() const {
    std::lock_guard lock(mutex_);
    return completions_;
  }
  // Waits until at least this many reads and completions were delivered; false on the bound.
  bool WaitFor(std::size_t reads, int completions) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangBound,
                             [&] { return reads_.size() >= reads && completions_ >= completions; });
  }

 private:
  // The answer goes out before the read is recorded, so a test that saw the read knows that
  // the answer's Write has been made.
  static void OnRead(const std::uint8_t* report, void* user) {
    auto* self = static_cast<LinkRecorder*>(user);
    Report answer;
    {
      std::lock_guard lock(self->mutex_);
      answer = self->answer_;
    }
    if (!answer.empty()) {
      self->link_->Write(answer.data(), static_cast<std::uint8_t>(answer.size()));
    }
    {
      std::lock_guard lock(self->mutex_);
      self->reads_.emplace_back(report, report + kReportSize);
    }
    self->changed_.notify_all();
  }
  static void OnWriteComplete(void* user) {
    auto* self = static_cast<LinkRecorder*>(user);
    {
      std::lock_guard lock(self->mutex_);
      ++self->completions_;
    }
    self->changed_.notify_all();
  }

  CUsbHidDevice* link_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Report> reads_;
  int completions_ = 0;
  Report answer_;
};

// Keeps every device notice posted to it.
class NoticeCollector : public DeviceNoticeReceiver {
 public:
  void PostDeviceNotice(DeviceNotice notice) override {
    std::lock_guard lock(mutex_);
    notices_.push_back(std::move(notice));
  }
  std::vector<DeviceNotice> Notices() const {
    std::lock_guard lock(mutex_);
    return notices_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<DeviceNotice> notices_;
};

// A 65-byte output report: report id 0, then `fill` in every data byte.
inline std::vector<std::uint8_t> ReportFilledWith(std::uint8_t fill) {
  std::vector<std::uint8_t> report(kReportSize, fill);
  report[0] = 0x00;
  return report;
}

}  // namespace brelmox
