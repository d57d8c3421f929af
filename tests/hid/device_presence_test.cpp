// SPDX-License-Identifier: MIT
#include "hid/device_presence.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "hid/platform/sim/sim_bus.h"
#include "tests/hid/link_recorder.h"
#include "tests/support/recording_window.h"
#include "tests/support/shown_events.h"

namespace brelmox {
namespace {

class Presence : public testing::Test {
 protected:
  Presence() {
    // Each hook notes whether the workers run at the moment it is called. The tests use this to
    // hold that closing is announced before the workers stop, and opening before they start.
    presence_.onLinkClosing = [this] {
      steps_.push_back(link_.Running() ? "closing(running)" : "closing(stopped)");
    };
    presence_.onLinkOpened = [this] {
      steps_.push_back(link_.Running() ? "opened(running)" : "opened(stopped)");
    };
  }
  // Members are destroyed in reverse order, so notices_ would go before link_. Closing here stops
  // the link while the receiver it was given still exists.
  ~Presence() override { link_.Close(); }

  std::optional<std::string> DeviceText() const { return window_.LastText(control::kDeviceText); }
  // Counts every write to the control, including one that repeats the text already shown.
  std::size_t DeviceTextCount() const { return window_.TextsOf(control::kDeviceText).size(); }
  DeviceNotice Removal(std::string name) const {
    return DeviceNotice{DeviceNotice::Event::kRemoveComplete, true, std::move(name)};
  }

  SimBus bus_;
  CUsbHidDevice link_{bus_};
  RecordingWindow window_;
  RefreshRequest refresh_;
  test::ShownEvents view_{window_, refresh_};
  NoticeCollector notices_;
  std::vector<std::string> steps_;
  // Takes the place of a real sleep: a wait of 50 ms costs no time and becomes the step "sleep
  // 50".
  DevicePresence presence_{link_, view_, notices_, [this](std::chrono::milliseconds wait) {
                             steps_.push_back("sleep " + std::to_string(wait.count()));
                           }};
};

// An empty optional stands for a string that cannot be read from the device; text is what the
// window must then show.
struct PollCase {
  const char* name;
  std::optional<std::u16string> manufacturer;
  std::optional<std::u16string> product;
  std::string text;
};

class PresencePoll : public Presence, public testing::WithParamInterface<PollCase> {};

// The link opens and its workers run in every row, also for a maker that is not recognized. Only
// the text depends on the strings.
TEST_P(PresencePoll, ShowsTheDeviceText) {
  SimDeviceInfo info;
  info.manufacturer = GetParam().manufacturer;
  info.product = GetParam().product;
  bus_.Plug(info, nullptr);
  presence_.PollDevice();
  EXPECT_EQ(DeviceText(), GetParam().text);
  EXPECT_TRUE(link_.Connected());
  EXPECT_TRUE(link_.Running());
  EXPECT_TRUE(refresh_.IsSet());
}

// For example, "qArVeLt" is upper-cased to QARVELT, which is recognized, so the text is maker,
// tab, product. "Acme" is not, so the text is the plain "connect" although the link is just as
// open.
INSTANTIATE_TEST_SUITE_P(
    Devices, PresencePoll,
    testing::Values(PollCase{"Brand", u"Qarvelt", u"kv874c dfu", "QARVELT\tKV874C DFU"},
                    PollCase{"BrandAnyCase", u"qArVeLt", u"USE CUSTOM HID",
                             "QARVELT\tUSE CUSTOM HID"},
                    PollCase{"OtherMaker", u"Acme", u"KV874C DFU", "connect"},
                    PollCase{"UnreadableStrings", std::nullopt, std::nullopt, "connect"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each poll without a device writes "disconnect" again and asks for no refresh.
TEST_F(Presence, PollsUntilADeviceArrivesThenStops) {
  presence_.PollDevice();
  presence_.PollDevice();
  EXPECT_EQ(window_.TextsOf(control::kDeviceText),
            (std::vector<std::string>{"disconnect", "disconnect"}));
  EXPECT_FALSE(refresh_.IsSet());

  bus_.Plug(SimDeviceInfo{}, nullptr);
  presence_.PollDevice();
  EXPECT_EQ(DeviceText(), "QARVELT\tKV874C DFU");
  // The opened hook runs before the workers start.
  EXPECT_EQ(steps_, std::vector<std::string>{"opened(stopped)"});

  // While connected the poll does nothing at all.
  const std::uint64_t session = link_.Session();
  presence_.PollDevice();
  // Two "disconnect" texts and one device text make 3; the poll made while connected adds none and
  // starts no new session.
  EXPECT_EQ(DeviceTextCount(), 3u);
  EXPECT_EQ(link_.Session(), session);
}

// The first row is the removal that closes the link; each other row changes one condition of it.
// closes is the expected outcome.
struct NoticeCase {
  const char* name;
  DeviceNotice::Event event;
  bool isDeviceInterface;
  bool upperCasePath;
  bool otherPath;
  bool closes;
};

class PresenceNotice : public Presence, public testing::WithParamInterface<NoticeCase> {};

TEST_P(PresenceNotice, ClosesTheLinkOnlyForItsOwnRemoval) {
  const NoticeCase& c = GetParam();
  const SimDeviceId id = bus_.Plug(SimDeviceInfo{}, nullptr);
  // The second device gives the "other path" row a name that is real but not the link's own.
  const SimDeviceId other = bus_.Plug(SimDeviceInfo{}, nullptr);
  presence_.PollDevice();
  ASSERT_EQ(link_.Identity().path, SimBus::PathOf(id));
  // The poll that connected has already set the request. Taking it clears it, so the check below
  // sees only what the notice sets.
  refresh_.TakeIfSet();

  std::string name = SimBus::PathOf(c.otherPath ? other : id);
  if (c.upperCasePath) {
    // toupper is undefined for negative values other than EOF, so the character goes through
    // unsigned char first.
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  // The answer is true for ignored notices as well, so it does not tell whether the link was
  // closed.
  EXPECT_TRUE(presence_.OnDeviceChange(DeviceNotice{c.event, c.isDeviceInterface, name}));

  EXPECT_EQ(link_.Connected(), !c.closes);
  EXPECT_EQ(link_.Running(), !c.closes);
  EXPECT_EQ(refresh_.IsSet(), c.closes);
  EXPECT_EQ(DeviceText(), c.closes ? "disconnect" : "QARVELT\tKV874C DFU");
  const std::vector<std::string> opened{"opened(stopped)"};
  const std::vector<std::string> openedThenClosed{"opened(stopped)", "closing(running)"};
  EXPECT_EQ(steps_, c.closes ? openedThenClosed : opened);
}

INSTANTIATE_TEST_SUITE_P(
    Notices, PresenceNotice,
    testing::Values(NoticeCase{"Removal", DeviceNotice::Event::kRemoveComplete, true, false, false,
                               true},
                    NoticeCase{"RemovalOtherCase", DeviceNotice::Event::kRemoveComplete, true, true,
                               false, true},
                    NoticeCase{"RemovalOtherPath", DeviceNotice::Event::kRemoveComplete, true,
                               false, true, false},
                    NoticeCase{"NotAnInterface", DeviceNotice::Event::kRemoveComplete, false, false,
                               false, false},
                    NoticeCase{"Arrival", DeviceNotice::Event::kArrival, true, false, false, false},
                    NoticeCase{"Other", DeviceNotice::Event::kOther, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Presence, TheSameRemovalTwiceClosesOnce) {
  const SimDeviceId id = bus_.Plug(SimDeviceInfo{}, nullptr);
  presence_.PollDevice();
  bus_.Unplug(id);
  // The bus posted the removal to the receiver the link registered.
  const std::vector<DeviceNotice> posted = notices_.Notices();
  ASSERT_EQ(posted.size(), 1u);
  presence_.OnDeviceChange(posted[0]);
  // The second delivery finds the link closed and must add neither a text nor a step.
  presence_.OnDeviceChange(posted[0]);
  EXPECT_FALSE(link_.Connected());
  EXPECT_EQ(window_.TextsOf(control::kDeviceText),
            (std::vector<std::string>{"QARVELT\tKV874C DFU", "disconnect"}));
  EXPECT_EQ(steps_, (std::vector<std::string>{"opened(stopped)", "closing(running)"}));
}

// The wait of 50 ms comes with or without a link, but the closing hook runs only when there is one
// to close.
TEST_F(Presence, CloseWaitsWhetherOrNotConnected) {
  presence_.OnClose();
  EXPECT_EQ(steps_, std::vector<std::string>{"sleep 50"});

  bus_.Plug(SimDeviceInfo{}, nullptr);
  presence_.PollDevice();
  steps_.clear();
  presence_.OnClose();
  EXPECT_FALSE(link_.Connected());
  EXPECT_FALSE(link_.Running());
  EXPECT_EQ(steps_, (std::vector<std::string>{"closing(running)", "sleep 50"}));
}

TEST_F(Presence, ReconnectAfterTimeoutReopensWithNewWorkersAndKeepsTheText) {
  bus_.Plug(SimDeviceInfo{}, nullptr);
  presence_.PollDevice();
  const std::uint64_t session = link_.Session();
  const std::size_t texts = DeviceTextCount();
  steps_.clear();

  // The order is close, wait, open. The session number grows by one because new workers start, and
  // no text is written because the device shown is still the same.
  presence_.ReconnectAfterTimeout();
  EXPECT_TRUE(link_.Connected());
  EXPECT_TRUE(link_.Running());
  EXPECT_EQ(link_.Session(), session + 1);
  EXPECT_EQ(DeviceTextCount(), texts);
  EXPECT_EQ(steps_, (std::vector<std::string>{"closing(running)", "sleep 50", "opened(stopped)"}));
}

TEST_F(Presence, ReconnectWithoutADeviceLeavesTheLinkClosed) {
  const SimDeviceId id = bus_.Plug(SimDeviceInfo{}, nullptr);
  presence_.PollDevice();
  // The removal notice lands in notices_ and is not passed on, so presence_ meets the loss only
  // when it tries to reopen.
  bus_.Unplug(id);
  presence_.ReconnectAfterTimeout();
  EXPECT_FALSE(link_.Connected());
  EXPECT_EQ(DeviceText(), "QARVELT\tKV874C DFU");  // the next poll shows "disconnect"
  presence_.PollDevice();
  EXPECT_EQ(DeviceText(), "disconnect");
}

}  // namespace
}  // namespace brelmox
