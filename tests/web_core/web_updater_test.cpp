// SPDX-License-Identifier: MIT
// The page's front end on its one thread, with the browser played here: what the device
// receives byte for byte whichever of a write's end and the device's answer comes first, writes
// that fail, late events of a closed link session, and files refused or offered at the wrong
// time. The page in Chromium (tests/web) shows the texts; this shows what goes over the link.
#include "web/web_updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_writer.h"
#include "platform_choice/simulated_model.h"
#include "rig/image_files.h"
#include "web/page_log.h"
#include "web/web_sim_device.h"

namespace brelmox {
namespace {

constexpr int kRange = UpdateSession::kDefaultProgressRange;
// A 30-page image for the KV874C flash unit.
const std::vector<std::uint8_t> kPayload = test::PositionalPayload(30684);
const std::vector<std::uint8_t> kImage =
    BuildImageFile({.formatTag = "1.0", .name = "KV874C", .version = "V1.0", .payload = kPayload});

// The page's window as the core sets it, by item, with what was news for readers.
class PageRecorder final : public MainWindow {
 public:
  void SetText(WindowItem item, std::string_view text, bool news) override {
    texts_[item].emplace_back(text);
    if (news) news_[item].emplace_back(text);
  }
  void Enable(WindowItem item, bool enabled) override { enabled_[item] = enabled; }
  void SetProgress(int position) override { progress_.push_back(position); }
  void ShowMessage(std::string_view text) override { messages_.emplace_back(text); }

  std::optional<std::string> LastText(WindowItem item) const {
    const auto texts = texts_.find(item);
    if (texts == texts_.end() || texts->second.empty()) return std::nullopt;
    return texts->second.back();
  }
  std::vector<std::string> TextsOf(WindowItem item) const {
    const auto texts = texts_.find(item);
    return texts == texts_.end() ? std::vector<std::string>{} : texts->second;
  }
  std::vector<std::string> NewsOf(WindowItem item) const {
    const auto news = news_.find(item);
    return news == news_.end() ? std::vector<std::string>{} : news->second;
  }
  std::optional<bool> IsEnabled(WindowItem item) const {
    const auto enabled = enabled_.find(item);
    if (enabled == enabled_.end()) return std::nullopt;
    return enabled->second;
  }
  std::optional<int> LastProgress() const {
    if (progress_.empty()) return std::nullopt;
    return progress_.back();
  }
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  std::map<WindowItem, std::vector<std::string>> texts_;
  std::map<WindowItem, std::vector<std::string>> news_;
  std::map<WindowItem, bool> enabled_;
  std::vector<int> progress_;
  std::vector<std::string> messages_;
};

// The browser around the page's front end, on the page's one thread: a look finds the simulated
// device, each sent packet reaches it at once, and the end of the write and the device's answer
// come back as two later events, in the order the test chooses.
class Browser final : public PagePort {
 public:
  explicit Browser(std::string_view simulate)
      : device_(ParseSimulatedDevices(simulate).value().front()),
        visitLog_("brelmox-updater-web test", "test system", std::string(simulate)),
        updater_(window_, *this, nullptr, nullptr, &visitLog_) {
    updater_.Init();
  }

  void Look(int /*afterMs*/) override {
    events_.emplace_back([this] {
      session_ = updater_.DeviceOpened(device_.Model().manufacturer, device_.Model().product);
    });
  }
  void Close() override { ++closes_; }
  void Send(std::uint32_t session, std::span<const std::uint8_t, kPacketSize> packet) override {
    ++sent_;
    lastSendSession_ = session;
    maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
    const bool ok = !failFrom_ || sent_ < *failFrom_;
    const std::optional<UpdatePacket> answer = ok ? device_.OnPacket(packet) : std::nullopt;
    const auto ended = [this, session, ok] {
      --inFlight_;
      updater_.link.OnWriteEnded(session, ok);
    };
    const auto answered = [this, session, answer] {
      if (answer) updater_.link.OnInputReport(session, *answer);
    };
    events_.emplace_back(answerFirst_ ? std::function<void()>(answered) : ended);
    events_.emplace_back(answerFirst_ ? std::function<void()>(ended) : answered);
  }

  // Runs the page's three timers for up to `ms` in steps of 10 ms, the browser's events between
  // the steps, until `done` holds.
  void Run(
      int ms, const std::function<bool()>& done = [] { return false; }) {
    for (int t = 0; t < ms && !done(); t += 10) {
      if (t % 20 == 0) updater_.session.OnTimer(UpdateSession::kWatchdogTimer);
      if (t % 50 == 0) updater_.session.OnTimer(UpdateSession::kProgressTimer);
      if (t % 100 == 0) updater_.session.OnTimer(UpdateSession::kDeviceTimer);
      // What happened since the last tick; what those events cause comes at the next one.
      for (std::size_t n = events_.size(); n > 0; --n) {
        const std::function<void()> event = std::move(events_.front());
        events_.pop_front();
        event();
      }
    }
  }
  std::string Status() const { return window_.LastText(WindowItem::kStatusLine).value_or(""); }
  bool StartEnabled() const { return window_.IsEnabled(WindowItem::kStart).value_or(false); }
  // Connects, chooses the image and starts the update.
  void Start() {
    Run(1000, [this] { return session_ != 0; });
    ASSERT_NE(session_, 0u) << "the device never opened";
    ASSERT_TRUE(updater_.session.OfferImageLength("update.dfu", kImage.size()));
    ASSERT_TRUE(updater_.session.SelectImageBytes("update.dfu", kImage));
    Run(1000, [this] { return StartEnabled(); });
    ASSERT_TRUE(StartEnabled());
    updater_.Start();
  }
  // Runs until the status line shows a verdict; returns it.
  std::string RunToEnd() {
    Run(60000, [this] { return Status() == "Updated successfully." || Status() == "Time out."; });
    return Status();
  }

  PageRecorder window_;
  WebSimDevice device_;
  PageLog visitLog_;
  WebUpdater updater_;
  std::deque<std::function<void()>> events_;
  std::uint32_t session_ = 0;
  int sent_ = 0;
  std::uint32_t lastSendSession_ = 0;
  int inFlight_ = 0;  // writes sent whose end has not come back
  int maxInFlight_ = 0;
  int closes_ = 0;
  bool answerFirst_ = false;
  std::optional<int> failFrom_;  // the first sent packet whose write fails
};

TEST(WebUpdater, WholeUpdateReachesTheDeviceByteForByteWhicheverEventComesFirst) {
  for (const bool answerFirst : {false, true}) {
    SCOPED_TRACE(answerFirst ? "the answer before the write's end" : "the write's end first");
    Browser browser("KV874C");
    browser.answerFirst_ = answerFirst;
    browser.Start();
    EXPECT_EQ(browser.RunToEnd(), "Updated successfully.");
    const UpdateDeviceModel& device = browser.device_.Received();
    EXPECT_EQ(device.Payload(), kPayload);
    EXPECT_TRUE(device.ResetReceived());
    EXPECT_TRUE(device.Errors().empty());
    // Header, 30 pages of 19 packets, reset: nothing sent twice, nothing left out.
    EXPECT_EQ(browser.sent_, 1 + 30 * 19 + 1);
    EXPECT_EQ(browser.maxInFlight_, 1);
    EXPECT_EQ(browser.window_.LastProgress(), kRange);
    EXPECT_EQ(browser.closes_, 0);
  }
}

// From the press of Start the buttons are off, before any tick, and they come back once the update
// has ended.
TEST(WebUpdater, StartTurnsTheButtonsOffAtItsPress) {
  Browser browser("KV874C");
  browser.Start();
  for (const WindowItem item : {WindowItem::kStart, WindowItem::kBrowse, WindowItem::kAbout}) {
    EXPECT_EQ(browser.window_.IsEnabled(item), false) << static_cast<int>(item);
  }
  EXPECT_EQ(browser.RunToEnd(), "Updated successfully.");
  browser.Run(200);
  for (const WindowItem item : {WindowItem::kStart, WindowItem::kBrowse, WindowItem::kAbout}) {
    EXPECT_EQ(browser.window_.IsEnabled(item), true) << static_cast<int>(item);
  }
}

// The status line shows every percentage; each new status is news for readers once (the page
// tells it by the status line's live region), and the same end again at the next update.
TEST(WebUpdater, ReadersAreToldEachNewStatusOnceAndNoPercentage) {
  Browser browser("KV874C");
  for (int update = 0; update < 2; ++update) {
    browser.Start();
    EXPECT_EQ(browser.RunToEnd(), "Updated successfully.");
  }
  const std::vector<std::string> once = {"Updating....0%", "RESET DEVICE", "Updated successfully."};
  const std::vector<std::string> told = browser.window_.NewsOf(WindowItem::kStatusLine);
  std::vector<std::string> expected = once;
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(told, expected);
  EXPECT_GT(browser.window_.TextsOf(WindowItem::kStatusLine).size(), 2 * told.size());
}

// A device that stops answering, and writes that the browser rejects (as after an unplug), both
// end in the watchdog's "Time out.": the link is closed and looked for again without a change of
// the device text. What the closed link session still delivers during the next update is
// dropped: that update reaches the device whole.
TEST(WebUpdater, SilenceOrFailedWritesEndInTimeOutAndTheClosedSessionIsDropped) {
  struct Case {
    const char* name;
    const char* simulate;
    std::optional<int> failFrom;
  };
  for (const Case& c : {Case{"a silent device", "KV874C:stall", std::nullopt},
                        Case{"rejected writes", "KV874C", 45}}) {
    SCOPED_TRACE(c.name);
    Browser browser(c.simulate);
    browser.failFrom_ = c.failFrom;
    browser.Start();
    EXPECT_EQ(browser.RunToEnd(), "Time out.");
    EXPECT_EQ(browser.window_.LastProgress(), 0);
    EXPECT_EQ(browser.closes_, 1);
    const std::uint32_t closed = browser.lastSendSession_;
    const auto deviceTexts = browser.window_.TextsOf(WindowItem::kDeviceText).size();
    browser.Run(500);
    EXPECT_NE(browser.session_, closed) << "the device was not opened again";
    EXPECT_EQ(browser.window_.TextsOf(WindowItem::kDeviceText).size(), deviceTexts);

    // The silent device answers again from its next update on.
    browser.failFrom_.reset();
    const int sent = browser.sent_;
    browser.Start();
    browser.Run(1000, [&] { return browser.sent_ > sent + 100; });
    const UpdatePacket late = UpdateDeviceModel::MakeAnswer(
        kDataCommand, 2, browser.device_.Received().CurrentSession()->mode);
    for (int i = 0; i < 3; ++i) {
      browser.updater_.link.OnInputReport(closed, late);
      browser.updater_.link.OnWriteEnded(closed, true);
      browser.Run(30);
    }
    EXPECT_EQ(browser.RunToEnd(), "Updated successfully.");
    EXPECT_EQ(browser.device_.Received().Payload(), kPayload);
    EXPECT_EQ(browser.sent_, sent + 1 + 30 * 19 + 1);
    EXPECT_EQ(browser.maxInFlight_, 1) << "a late write end let a second write start";
  }
}

// A file is first offered by its length alone: one refused by it is never read, and while an
// update runs no file is taken, so the image being sent stays as it was.
TEST(WebUpdater, FilesRefusedByLengthOrDuringAnUpdateAreNotTaken) {
  for (const std::uint64_t length : {std::uint64_t{6}, std::uint64_t{1} << 32}) {
    SCOPED_TRACE(length);
    Browser browser("KV874C");
    browser.Run(200);
    EXPECT_FALSE(browser.updater_.session.OfferImageLength("odd.dfu", length));
    EXPECT_EQ(browser.window_.Messages().size(), 1u);
    browser.Run(200);
    EXPECT_FALSE(browser.StartEnabled());

    // After an image that fits, the refused file is the chosen one: Start, left as it was (as
    // in the dialogs), tells the same refusal again and sends nothing.
    ASSERT_TRUE(browser.updater_.session.SelectImageBytes("update.dfu", kImage));
    browser.Run(200);
    ASSERT_TRUE(browser.StartEnabled());
    EXPECT_FALSE(browser.updater_.session.OfferImageLength("odd.dfu", length));
    browser.updater_.session.OnStartClicked();
    browser.Run(200);
    EXPECT_EQ(browser.sent_, 0);
    EXPECT_FALSE(browser.updater_.session.Updating());
    ASSERT_EQ(browser.window_.Messages().size(), 3u);
    EXPECT_EQ(browser.window_.Messages()[2], browser.window_.Messages()[0]);
  }

  Browser browser("KV874C");
  browser.Start();
  browser.Run(100);
  ASSERT_TRUE(browser.updater_.session.Updating());
  const std::vector<std::uint8_t> other = BuildImageFile({.formatTag = "1.0",
                                                          .name = "KV874C",
                                                          .version = "V2.0",
                                                          .payload = test::PositionalPayload(4)});
  EXPECT_FALSE(browser.updater_.session.OfferImageLength("other.dfu", other.size()));
  EXPECT_FALSE(browser.updater_.session.SelectImageBytes("other.dfu", other));
  EXPECT_EQ(browser.RunToEnd(), "Updated successfully.");
  EXPECT_EQ(browser.device_.Received().Payload(), kPayload);
  EXPECT_TRUE(browser.window_.Messages().empty());
}

// An image for another model keeps Start off, and a click on it anyway sends nothing.
TEST(WebUpdater, AnImageThatDoesNotFitSendsNothing) {
  Browser browser("trigger");
  browser.Run(200);
  ASSERT_TRUE(browser.updater_.session.SelectImageBytes("update.dfu", kImage));
  browser.Run(500);
  EXPECT_FALSE(browser.StartEnabled());
  browser.updater_.session.OnStartClicked();
  browser.Run(500);
  EXPECT_EQ(browser.sent_, 0);
  EXPECT_FALSE(browser.updater_.session.Updating());
}

// An image with a header and no pages is refused when chosen and again when Start reads it:
// Start stays off, nothing is sent, and nothing says the device was updated.
TEST(WebUpdater, AnImageWithNoPagesIsRefused) {
  Browser browser("KV874C");
  browser.Run(200);
  const std::vector<std::uint8_t> empty =
      BuildImageFile({.formatTag = "1.0", .name = "KV874C", .version = "V1.0", .payload = {}});
  ASSERT_TRUE(browser.updater_.session.OfferImageLength("empty.dfu", empty.size()));
  ASSERT_TRUE(browser.updater_.session.SelectImageBytes("empty.dfu", empty));
  ASSERT_EQ(browser.window_.Messages().size(), 1u);
  EXPECT_TRUE(browser.window_.Messages()[0].starts_with("The image holds no firmware.\n"));
  browser.Run(200);
  EXPECT_FALSE(browser.StartEnabled());
  browser.updater_.session.OnStartClicked();
  browser.Run(200);
  EXPECT_EQ(browser.sent_, 0);
  EXPECT_EQ(browser.window_.Messages().size(), 2u);
  EXPECT_EQ(browser.Status(), "");
}

// The visit's log hears the session from the page's load on: the simulated device named as
// such, each refused file with what the loader found, each file taken, and each status.
TEST(WebUpdater, TheVisitLogTellsRefusalsTheSimulatedDeviceAndTheUpdate) {
  Browser browser("KV874C");
  std::vector<std::uint8_t> damaged = kImage;
  damaged.back() ^= 0xff;
  EXPECT_TRUE(browser.updater_.session.SelectImageBytes("damaged.dfu", damaged));
  EXPECT_FALSE(browser.updater_.session.OfferImageLength("odd.dfu", 7));
  browser.Start();
  EXPECT_EQ(browser.RunToEnd(), "Updated successfully.");

  std::vector<std::string> lines;
  const std::string text = browser.visitLog_.Text("{\"event\":\"update log\"}\n");
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const auto find = [&lines](std::string_view part) {
    return std::find_if(lines.begin(), lines.end(),
                        [part](const std::string& l) { return l.find(part) != l.npos; });
  };
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().find(R"({"event":"log","program":"brelmox-updater-web test")"), 0u);
  EXPECT_NE(lines.front().find(R"("simulated":"KV874C")"), std::string::npos);
  const auto crc = find("damaged.dfu");
  ASSERT_NE(crc, lines.end());
  EXPECT_NE(crc->find(R"("event":"refused")"), std::string::npos);
  EXPECT_NE(crc->find(R"("message":"unsupport file-4.")"), std::string::npos);
  EXPECT_NE(crc->find(R"("storedCrc":"0x)"), std::string::npos);
  EXPECT_NE(crc->find(R"("computedCrc":"0x)"), std::string::npos);
  const auto odd = find("odd.dfu");
  ASSERT_NE(odd, lines.end());
  EXPECT_NE(odd->find(R"("message":"unsupport file-3.","bytes":7)"), std::string::npos);
  const auto device = find(R"("event":"device")");
  ASSERT_NE(device, lines.end());
  EXPECT_NE(device->find(R"("simulated":"KV874C")"), std::string::npos);
  EXPECT_NE(find(R"("event":"image","time")"), lines.end());
  EXPECT_LT(find(R"("text":"Updating....")"), find(R"("text":"Updated successfully.")"));
  EXPECT_EQ(lines.back(), R"({"event":"update log"})");
}

}  // namespace
}  // namespace brelmox
