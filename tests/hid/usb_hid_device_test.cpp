// SPDX-License-Identifier: MIT
#include "hid/usb_hid_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hid/platform/sim/scripted_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "tests/hid/link_recorder.h"

namespace brelmox {
namespace {

// Checks CUsbHidDevice over the simulated bus: which interface the search takes, which strings it
// keeps, and how reports, completions, removal and close behave once the workers run. A default
// SimDeviceInfo carries the ids the link looks for, and the small builders here vary it for the
// search table. The RunningLink tests share a fixture that opens the link to a ScriptedDevice and
// checks at the end that no handle or event is left. Reports are delivered on the workers'
// threads, so these tests wait on the recorder or the device before they compare.
SimDeviceInfo Matching() {
  return SimDeviceInfo{};
}

SimDeviceInfo WithIds(std::uint16_t vendor, std::uint16_t product) {
  SimDeviceInfo info;
  info.vendorId = vendor;
  info.productId = product;
  return info;
}

SimDeviceInfo Unopenable() {
  SimDeviceInfo info;
  info.openable = false;
  return info;
}

// The search passes over such a device, while a match that only fails the real open ends the
// search.
SimDeviceInfo QueryFails() {
  SimDeviceInfo info;
  info.queryOpenable = false;
  return info;
}

struct SearchCase {
  const char* name;
  std::vector<SimDeviceInfo> devices;
  bool opens;
  int pathIndex;  // which device's path the link ends on
};

class LinkSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(LinkSearch, TakesTheFirstInterfaceWithBothIds) {
  const SearchCase& c = GetParam();
  SimBus bus;
  std::vector<SimDeviceId> ids;
  for (const SimDeviceInfo& info : c.devices) ids.push_back(bus.Plug(info, nullptr));

  CUsbHidDevice link(bus);
  EXPECT_EQ(link.FindAndOpen(), c.opens);
  EXPECT_EQ(link.Connected(), c.opens);
  // The path is set even when nothing opens: with two devices that do not match, it is that of
  // index 1, the last one looked at.
  EXPECT_EQ(link.Identity().path, SimBus::PathOf(ids[c.pathIndex]));
  // A failed open leaves no handle behind; a good one holds exactly its two.
  EXPECT_EQ(bus.OpenHandleCount(), c.opens ? 2u : 0u);
  // Close is called after a failed open too and must leave the count at 0.
  link.Close();
  EXPECT_EQ(bus.OpenHandleCount(), 0u);
}

// In the two rows with foreign ids, 0x2F7A stands once as vendor and once as product, each time
// beside a wrong partner. One fitting id is therefore not enough, nor is a fitting number in the
// other's place.
INSTANTIATE_TEST_SUITE_P(
    Devices, LinkSearch,
    testing::Values(
        SearchCase{"OneMatch", {Matching()}, true, 0},
        // The first match ends the search even though it cannot be opened.
        SearchCase{"FirstMatchUnopenable", {Unopenable(), Matching()}, false, 0},
        SearchCase{"TwoMatchesFirstWins", {Matching(), Matching()}, true, 0},
        SearchCase{"OtherProductSkipped", {WithIds(0x2F7A, 0x1234), Matching()}, true, 1},
        SearchCase{"OtherVendorSkipped", {WithIds(0x1234, 0x2F7A), Matching()}, true, 1},
        SearchCase{"QueryOpenFailsSkipped", {QueryFails(), Matching()}, true, 1},
        SearchCase{
            "NoMatchEndsOnLastPath", {WithIds(0x2F7A, 0x1234), WithIds(0x1234, 0x2F7A)}, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkSearch, NoInterfacesAtAll) {
  SimBus bus;
  CUsbHidDevice link(bus);
  EXPECT_FALSE(link.FindAndOpen());
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(link.Identity().product, "");
}

struct StringsCase {
  const char* name;
  std::optional<std::u16string> manufacturer;
  std::optional<std::u16string> product;
  std::string wantManufacturer;
  std::string wantProduct;
};

class LinkStrings : public testing::TestWithParam<StringsCase> {};

TEST_P(LinkStrings, AreUpperCased) {
  const StringsCase& c = GetParam();
  SimBus bus;
  SimDeviceInfo info;
  info.manufacturer = c.manufacturer;
  info.product = c.product;
  bus.Plug(info, nullptr);

  CUsbHidDevice link(bus);
  ASSERT_TRUE(link.FindAndOpen());
  EXPECT_EQ(link.Identity().manufacturer, c.wantManufacturer);
  EXPECT_EQ(link.Identity().product, c.wantProduct);
  link.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, LinkStrings,
    testing::Values(StringsCase{"Unreadable", std::nullopt, std::nullopt, "", ""},
                    StringsCase{"BrandInLowerCase", u"qarvelt", u"kv874c dfu", "QARVELT",
                                "KV874C DFU"},
                    StringsCase{"OtherMaker", u"Acme", u"Gadget", "ACME", "GADGET"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkStrings, AreReplacedByAMatchThatFailsToOpen) {
  SimBus bus;
  const SimDeviceId first = bus.Plug(SimDeviceInfo{}, nullptr);
  CUsbHidDevice link(bus);
  ASSERT_TRUE(link.FindAndOpen());
  link.Close();
  bus.Unplug(first);

  SimDeviceInfo locked;
  locked.openable = false;
  locked.manufacturer = u"Acme";
  bus.Plug(locked, nullptr);
  EXPECT_FALSE(link.FindAndOpen());
  // No handle was open to read the strings through, so both are empty now.
  EXPECT_EQ(link.Identity().manufacturer, "");
  EXPECT_EQ(link.Identity().product, "");
}

// A running link over one scripted device.
class RunningLink : public testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_shared<ScriptedDevice>();
    id_ = bus_.Plug(SimDeviceInfo{}, device_);
    // The callbacks are set before the workers start, so no report can arrive without a recorder.
    recorder_.Attach(link_);
    ASSERT_TRUE(link_.FindAndOpen());
    link_.StartWorkers(&notices_);
  }
  void TearDown() override {
    // Many tests have closed the link already, so Close must bear being called twice. The counts
    // are read after it, when the workers have stopped.
    link_.Close();
    EXPECT_EQ(bus_.OpenHandleCount(), 0u);
    EXPECT_EQ(bus_.LiveEventCount(), 0u);
    EXPECT_EQ(bus_.StatsOf(id_).writesOverlapped, 0u);
  }
  void Write(const std::vector<std::uint8_t>& report) {
    link_.Write(report.data(), static_cast<std::uint8_t>(report.size()));
  }

  // link_ is declared last and so destroyed first, while the bus, the recorder and the notice
  // receiver it uses still exist.
  SimBus bus_;
  std::shared_ptr<ScriptedDevice> device_;
  SimDeviceId id_ = kNoDevice;
  NoticeCollector notices_;
  LinkRecorder recorder_;
  CUsbHidDevice link_{bus_};
};

TEST_F(RunningLink, DeliversOnlyWholeInputReports) {
  // Reports of the wrong length are dropped; the 65-byte one behind them arrives alone.
  for (std::size_t length : {64u, 1u, 66u}) {
    bus_.SendInput(id_, std::vector<std::uint8_t>(length, 0xEE));
  }
  const std::vector<std::uint8_t> whole = ReportFilledWith(0x42);
  bus_.SendInput(id_, whole);
  ASSERT_TRUE(recorder_.WaitFor(1, 0));
  // WaitFor returns on "at least" one read. Closing first means no worker can add another, so the
  // comparison shows that exactly one arrived.
  link_.Close();
  EXPECT_EQ(recorder_.Reads(), std::vector<std::vector<std::uint8_t>>{whole});
}

TEST_F(RunningLink, AWriteThatEndsAtOnceGivesExactlyOneCompletion) {
  device_->SetWriteEnd(SimWriteEnd::kAtOnce);
  Write(ReportFilledWith(1));
  ASSERT_TRUE(recorder_.WaitFor(0, 1));
  // Closed before counting, so a second completion could not slip in after the check.
  link_.Close();
  EXPECT_EQ(recorder_.Completions(), 1);
  EXPECT_EQ(device_->Received().size(), 1u);
}

TEST_F(RunningLink, ARefusedWriteGivesNoCompletionAndFreesTheLink) {
  device_->SetWriteEnd(SimWriteEnd::kRefused);
  Write(ReportFilledWith(1));
  // If the refused write still counted as pending, the next one would wait in the slot for an end
  // that never comes.
  EXPECT_FALSE(link_.WritePending());
  device_->SetWriteEnd(SimWriteEnd::kAtOnce);
  Write(ReportFilledWith(2));
  ASSERT_TRUE(recorder_.WaitFor(0, 1));
  link_.Close();
  EXPECT_EQ(recorder_.Completions(), 1);
  // The device records a refused write as well, so the two writes give 2 received but only 1
  // completion.
  EXPECT_EQ(device_->Received().size(), 2u);
}

// A write made while one is under way waits in the one slot; it goes out when the first ends,
// and only its own end is reported. A third write while the slot is full is dropped.
TEST_F(RunningLink, OneSlotQueueSendsInOrderAndReportsOneCompletion) {
  // With kLater a write stays under way until EndWrite, so the test decides when the slot is
  // emptied.
  device_->SetWriteEnd(SimWriteEnd::kLater);
  std::vector<std::uint8_t> buffer = ReportFilledWith(0xA1);
  Write(buffer);
  ASSERT_TRUE(device_->WaitForReceived(1));
  // The caller reuses its buffer at once: the link copied each report.
  buffer = ReportFilledWith(0xB2);
  Write(buffer);
  buffer = ReportFilledWith(0xC3);
  Write(buffer);
  // 0xA1 is under way, 0xB2 sits in the slot and 0xC3 found the slot full, so the device has seen
  // one report.
  EXPECT_EQ(device_->Received().size(), 1u);

  // Ending 0xA1 sends 0xB2 from the slot; ending 0xB2 finds the slot empty, and that end is the
  // one reported.
  ASSERT_TRUE(bus_.EndWrite(id_));
  ASSERT_TRUE(device_->WaitForReceived(2));
  EXPECT_EQ(recorder_.Completions(), 0);  // the first write's end is not reported
  ASSERT_TRUE(bus_.EndWrite(id_));
  ASSERT_TRUE(recorder_.WaitFor(0, 1));
  link_.Close();

  EXPECT_EQ(recorder_.Completions(), 1);
  EXPECT_EQ(device_->Received(), (std::vector<std::vector<std::uint8_t>>{ReportFilledWith(0xA1),
                                                                         ReportFilledWith(0xB2)}));
}

// The device answers before it ends the write; the answer's callback writes the next report,
// which must still go out (the write made from the callback lands in the slot).
TEST_F(RunningLink, AReplyBeforeTheWriteEndsStillGetsTheNextReport) {
  device_->SetWriteEnd(SimWriteEnd::kLater);
  device_->SetEcho(true);
  recorder_.AnswerEachReadWith(ReportFilledWith(0x5A));
  Write(ReportFilledWith(0x55));
  // The recorder writes its answer before it records the read, so once this returns 0x5A is
  // already in the slot behind 0x55.
  ASSERT_TRUE(recorder_.WaitFor(1, 0));
  // Turned off before 0x5A goes out. Otherwise the device would echo that too, and the callback
  // would answer with yet another report.
  device_->SetEcho(false);
  ASSERT_TRUE(bus_.EndWrite(id_));
  ASSERT_TRUE(device_->WaitForReceived(2));
  ASSERT_TRUE(bus_.EndWrite(id_));
  // The end of 0x55 went unreported because 0x5A was waiting, so the one completion belongs to
  // 0x5A.
  ASSERT_TRUE(recorder_.WaitFor(1, 1));
  link_.Close();
  EXPECT_EQ(recorder_.Completions(), 1);
  EXPECT_EQ(device_->Received()[1], ReportFilledWith(0x5A));
}

TEST_F(RunningLink, WorkersWaitingWhenCloseBeginsDeliverNothing) {
  device_->SetWriteEnd(SimWriteEnd::kLater);  // this write never ends
  Write(ReportFilledWith(1));
  ASSERT_TRUE(device_->WaitForReceived(1));
  // Close has to return although the write under way never ends, and that write must not be
  // reported as complete.
  link_.Close();
  EXPECT_FALSE(link_.Running());
  EXPECT_FALSE(link_.Connected());
  EXPECT_EQ(recorder_.Completions(), 0);
  EXPECT_TRUE(recorder_.Reads().empty());
  // A device that answers after the close reaches nobody.
  bus_.SendInput(id_, ReportFilledWith(2));
  // A write on a closed link is dropped, so the device still has only the first report.
  Write(ReportFilledWith(3));
  EXPECT_EQ(device_->Received().size(), 1u);
}

TEST_F(RunningLink, ReopensWithNewWorkersAfterClose) {
  link_.Close();
  const std::uint64_t before = link_.Session();
  ASSERT_TRUE(link_.FindAndOpen());
  link_.StartWorkers(&notices_);
  EXPECT_EQ(link_.Session(), before + 1);
  // A running session holds two events; 4 here would mean that Close had kept the old pair.
  EXPECT_EQ(bus_.LiveEventCount(), 2u);  // the first session's events were given back

  device_->SetEcho(true);
  Write(ReportFilledWith(7));
  // The same callbacks serve the new session without being attached again: one echo and one
  // completion arrive.
  ASSERT_TRUE(recorder_.WaitFor(1, 1));
  EXPECT_EQ(recorder_.Reads()[0], ReportFilledWith(7));
}

TEST_F(RunningLink, RemovalEndsReadsRefusesWritesAndIsNoticed) {
  bus_.Unplug(id_);
  // The write after the removal must reach neither the device nor the completion callback.
  Write(ReportFilledWith(1));
  EXPECT_TRUE(device_->Received().empty());
  const std::vector<DeviceNotice> notices = notices_.Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].event, DeviceNotice::Event::kRemoveComplete);
  EXPECT_TRUE(notices[0].isDeviceInterface);
  // The link still knows its path after the removal, which is what lets a notice be matched to it.
  EXPECT_EQ(notices[0].interfaceName, link_.Identity().path);
  link_.Close();
  EXPECT_TRUE(recorder_.Reads().empty());
  EXPECT_EQ(recorder_.Completions(), 0);
}

TEST(LinkClose, OnALinkNeverOpenedOnlyClearsTheFlags) {
  SimBus bus;
  CUsbHidDevice link(bus);
  link.Close();
  EXPECT_FALSE(link.Running());
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(bus.LiveEventCount(), 0u);
}

TEST(LinkStart, WithoutEventsTheLinkStaysSilentAndStillCloses) {
  SimBus bus;
  auto device = std::make_shared<ScriptedDevice>();
  const SimDeviceId id = bus.Plug(SimDeviceInfo{}, device);
  NoticeCollector notices;
  LinkRecorder recorder;
  CUsbHidDevice link(bus);
  recorder.Attach(link);
  ASSERT_TRUE(link.FindAndOpen());
  // Set only after the open, so the link has its handles but cannot start its workers: connected,
  // yet not running.
  bus.SetEventCreationFails(true);
  link.StartWorkers(&notices);
  EXPECT_FALSE(link.Running());
  EXPECT_TRUE(link.Connected());
  const std::vector<std::uint8_t> report = ReportFilledWith(1);
  // Neither direction moves without workers: this write does not reach the device, and the input
  // below does not reach the recorder.
  link.Write(report.data(), static_cast<std::uint8_t>(report.size()));
  bus.SendInput(id, report);
  // The handles opened by FindAndOpen must be given back even though no worker ever ran.
  link.Close();
  EXPECT_TRUE(device->Received().empty());
  EXPECT_TRUE(recorder.Reads().empty());
  EXPECT_EQ(recorder.Completions(), 0);
  EXPECT_EQ(bus.OpenHandleCount(), 0u);
}

TEST(LinkClose, DestroyingARunningLinkStopsItsWorkers) {
  SimBus bus;
  bus.Plug(SimDeviceInfo{}, nullptr);
  // Declared outside the block so that the receiver outlives the link.
  NoticeCollector notices;
  {
    // No Close is called here; leaving the block must stop the workers and give back both handles
    // and events.
    CUsbHidDevice link(bus);
    ASSERT_TRUE(link.FindAndOpen());
    link.StartWorkers(&notices);
  }
  EXPECT_EQ(bus.OpenHandleCount(), 0u);
  EXPECT_EQ(bus.LiveEventCount(), 0u);
}

}  // namespace
}  // namespace brelmox
