// SPDX-License-Identifier: MIT
// The posted-call window every front end stands behind: calls and notices from any thread reach
// the window on its own thread, in the order they were made, and no caller waits.

#include "ui/posted_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/recording_window.h"

namespace brelmox::test {
namespace {

// The window thread is the test's own; the wake-up is a condition variable, as the tool's is.
class PostedRig {
 public:
  PostedRig()
      : posted(
            window,
            [this](const DeviceNotice& notice) {
              window.SetText(WindowItem::kDeviceText, "notice " + notice.interfaceName, false);
            },
            [this] {
              wakes.fetch_add(1);
              {
                std::lock_guard lock(mutex);
                woken = true;
              }
              wake.notify_one();
            }) {}

  // Waits for a wake-up (hang protection only), then applies what is queued.
  void WaitAndApply() {
    {
      std::unique_lock lock(mutex);
      wake.wait_for(lock, std::chrono::seconds(30), [this] { return woken; });
      woken = false;
    }
    posted.ApplyQueued();
  }

  RecordingWindow window;
  std::atomic<int> wakes{0};
  std::mutex mutex;
  std::condition_variable wake;
  bool woken = false;
  PostedWindow posted;
};

TEST(PostedWindow, CallsOnTheWindowThreadApplyAtOnceWithoutAWakeUp) {
  PostedRig rig;
  rig.posted.SetText(WindowItem::kStatusLine, "a", false);
  rig.posted.Enable(WindowItem::kStart, true);
  rig.posted.SetProgress(7);
  rig.posted.ShowMessage("m");
  rig.posted.PostDeviceNotice({DeviceNotice::Event::kArrival, true, "/dev/x"});
  EXPECT_EQ(rig.window.TextsOf(control::kStatusLine), std::vector<std::string>{"a"});
  EXPECT_EQ(rig.window.IsEnabled(control::kStart), true);
  EXPECT_EQ(rig.window.LastProgress(), 7);
  EXPECT_EQ(rig.window.Messages(), std::vector<std::string>{"m"});
  EXPECT_EQ(rig.window.LastText(control::kDeviceText), "notice /dev/x");
  EXPECT_EQ(rig.wakes.load(), 0);
}

TEST(PostedWindow, OtherThreadsQueueAndOneWakeUpDrainsTheQueue) {
  PostedRig rig;
  std::thread([&] {
    rig.posted.SetText(WindowItem::kStatusLine, "1", false);
    rig.posted.SetProgress(1);
    rig.posted.PostDeviceNotice({DeviceNotice::Event::kRemoveComplete, true, "/dev/y"});
    rig.posted.SetText(WindowItem::kStatusLine, "2", false);
  }).join();
  // Nothing reached the window off its thread; one wake-up for the four calls.
  EXPECT_TRUE(rig.window.TextCalls().empty());
  EXPECT_FALSE(rig.window.LastProgress().has_value());
  EXPECT_EQ(rig.wakes.load(), 1);
  rig.WaitAndApply();
  const auto calls = rig.window.TextCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].text, "1");
  EXPECT_EQ(calls[1].text, "notice /dev/y");
  EXPECT_EQ(calls[2].text, "2");
  EXPECT_EQ(rig.window.LastProgress(), 1);
  // The queue is empty again: the next posted call wakes again.
  std::thread([&] { rig.posted.SetProgress(2); }).join();
  EXPECT_EQ(rig.wakes.load(), 2);
}

TEST(PostedWindow, AWindowThreadCallFirstAppliesWhatIsQueued) {
  PostedRig rig;
  std::thread([&] { rig.posted.SetText(WindowItem::kStatusLine, "from a worker", false); }).join();
  rig.posted.SetText(WindowItem::kStatusLine, "from the window", false);
  EXPECT_EQ(rig.window.TextsOf(control::kStatusLine),
            (std::vector<std::string>{"from a worker", "from the window"}));
  // The wake-up that follows finds nothing left.
  rig.WaitAndApply();
  EXPECT_EQ(rig.window.TextsOf(control::kStatusLine).size(), 2u);
}

TEST(PostedWindow, ACallAppliedFromTheQueueMayEnterAgainWithoutRepeatingAnything) {
  // As a modal box that delivers timer ticks: the first queued call drains the rest itself.
  class Reentering : public RecordingWindow {
   public:
    void ShowMessage(std::string_view text) override {
      RecordingWindow::ShowMessage(text);
      if (posted != nullptr) posted->ApplyQueued();
    }
    PostedWindow* posted = nullptr;
  };
  Reentering window;
  PostedWindow posted(
      window, [](const DeviceNotice&) {}, [] {});
  window.posted = &posted;
  std::thread([&] {
    posted.ShowMessage("box");
    posted.SetProgress(1);
    posted.SetProgress(2);
  }).join();
  posted.ApplyQueued();
  EXPECT_EQ(window.Messages(), std::vector<std::string>{"box"});
  EXPECT_EQ(window.ProgressCalls(), (std::vector<int>{1, 2}));
}

TEST(PostedWindow, KeepsEachThreadsOrderUnderConcurrentCallers) {
  // Workers and the window thread call at the same time; each caller's own calls must arrive in
  // the order it made them, each exactly once.
  PostedRig rig;
  constexpr int kWorkers = 3;
  constexpr int kCallsEach = 2000;
  std::atomic<int> running{kWorkers};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kCallsEach; ++i) {
        rig.posted.SetText(WindowItem::kStatusLine, std::to_string(w) + ":" + std::to_string(i),
                           false);
      }
      running.fetch_sub(1);
    });
  }
  int own = 0;
  while (running.load() > 0) {
    rig.posted.SetText(WindowItem::kStatusLine, "w:" + std::to_string(own++), false);
    rig.posted.ApplyQueued();
  }
  for (std::thread& worker : workers) worker.join();
  rig.posted.ApplyQueued();

  std::vector<int> next(kWorkers, 0);
  int nextOwn = 0;
  for (const std::string& text : rig.window.TextsOf(control::kStatusLine)) {
    const std::size_t colon = text.find(':');
    const int index = std::stoi(text.substr(colon + 1));
    if (text[0] == 'w') {
      EXPECT_EQ(index, nextOwn++);
    } else {
      const int worker = text[0] - '0';
      EXPECT_EQ(index, next[worker]++) << "worker " << worker;
    }
  }
  EXPECT_EQ(nextOwn, own);
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(next[w], kCallsEach);
}

}  // namespace
}  // namespace brelmox::test
