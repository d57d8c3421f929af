// SPDX-License-Identifier: MIT
#include "image/model_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brelmox {
namespace {

// A slot as the header holds it: the text, then NULs up to 32 bytes.
std::string Slot(std::string_view text) {
  std::string slot(text);
  slot.resize(32, '\0');
  return slot;
}

struct MatchCase {
  std::string_view name;  // as stored in the image
  std::string_view version;
  std::string_view product;  // the device's, upper-cased
  std::string_view manufacturer;
  ModelCode deviceCode;
  bool fits;
  std::string_view upperName;
  ModelCode imageCode;
  ProtocolMode mode;
  std::string_view firmwareText;
};

TEST(ModelTable, MatchesImageAndDevice) {
  using enum ProtocolMode;
  const MatchCase cases[] = {
      // The AND rule is not equality: N-II images fit the C III device, not the other way.
      {"KV523N-II", "V1", "KV523LX-III-C DFU", "ACME", 0x0E1E, true, "KV523N-II", 0x0C1E, kW,
       "KV523LX-N II\tV1"},
      {"KV523C3", "V1", "KV523LX-III-N DFU", "ACME", 0x0C1E, false, "KV523C3", 0x0E1E, kW,
       "KV523LX-C III\t V1"},
      // The radio-updated model: its own modes only with the trigger in agency mode.
      {"KV731C", "2.1", "USE CUSTOM HID", "ACME", 0x4606, true, "KV731C", 0x4606, kV,
       "KV731LX-C VER:2.1"},
      {"KV731C", "2.1", "USE CUSTOM HID", "QARVELT", 0x8000, false, "KV731C", 0x4606, kV,
       "KV731LX-C VER:2.1"},
      {"KV731N", "2.1", "USE CUSTOM HID", "ACME", 0x4606, true, "KV731N", 0x4606, kU,
       "KV731LX-N VER:2.1"},
      {"KV731N", "2.1", "SOME FLASH", "ACME", 0x4606, true, "KV731N", 0x4606, kW,
       "KV731LX-N VER:2.1"},
      {"KV442II", "V1", "KV317LX DFU", "ACME", 0xC206, false, "KV442II", 0x0908, kW,
       "KV442LX-II\tV1"},
      {"KV317P", "V1", "KV317LX DFU", "QARVELT", 0xC206, true, "KV317P", 0xC206, kW, "KV317P\tV1"},
      {"KV874C", "v1.0a", "KV874C DFU", "ACME", 0x3920, true, "KV874C", 0x3920, kW,
       "KV874C\tv1.0a"},
      {"KV874C", "V1", "FOO", "QARVELT", 0x8000, false, "KV874C", 0x3920, kW, "KV874C\tV1"},
      // Upper-casing touches a..z only; any other byte, and the version, stay as stored.
      {"kv442ii", "v1", "KV442LX-II DFU", "ACME", 0x0908, true, "KV442II", 0x0908, kW,
       "KV442LX-II\tv1"},
      {"\xe4q", "V1", "\xe4Q", "ACME", 0x4606, true, "\xe4Q", 0, kW, "\xe4q\t V1"},
      // A name in no row: code 0, the name rule, the stored name in the firmware text.
      {"KV442II ", "V1", "KV442LX-II DFU", "ACME", 0x0908, false, "KV442II ", 0, kW,
       "KV442II \t V1"},
      {"ABC", "V1", "ABC DFU", "ACME", 0x4606, true, "ABC", 0, kW, "ABC\t V1"},
      {"abc", "V1", "ABC", "ACME", 0x4606, true, "ABC", 0, kW, "abc\t V1"},
      {"ABC", "V1", "ABC DFU DFU", "ACME", 0x4606, true, "ABC", 0, kW, "ABC\t V1"},
      {"ABC", "V1", "AB DFUC", "ACME", 0x4606, true, "ABC", 0, kW, "ABC\t V1"},
      {"ABC", "V1", "ABCD", "ACME", 0x4606, false, "ABC", 0, kW, "ABC\t V1"},
      // An empty name fits only a product that is empty or nothing but " DFU".
      {"", "", "", "ACME", 0x4606, true, "", 0, kW, "\t "},
      {"", "V1", " DFU DFU", "ACME", 0x4606, true, "", 0, kW, "\t V1"},
      {"", "V1", "ABC DFU", "ACME", 0x4606, false, "", 0, kW, "\t V1"},
      // Fields filled to their last byte carry no NUL.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "abcdefghijklmnopqrstuvwxyz012345",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ACME", 0x4606, true, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
       0, kW, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\t abcdefghijklmnopqrstuvwxyz012345"},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + std::string(c.product));
    const ModelCode deviceCode = ModelCodeForDevice(c.product, c.manufacturer);
    EXPECT_EQ(deviceCode, c.deviceCode);

    // Whatever a previous match left is overwritten.
    MatchOutput out{
        .name = "OLD", .modelCode = 0x1234, .mode = ProtocolMode::kU, .firmwareText = "OLD"};
    const std::string nameSlot = Slot(c.name);
    const std::string versionSlot = Slot(c.version);
    const bool fits = MatchImage({.nameSlot = nameSlot,
                                  .versionSlot = versionSlot,
                                  .deviceProduct = c.product,
                                  .deviceModelCode = deviceCode},
                                 out);
    EXPECT_EQ(fits, c.fits);
    EXPECT_EQ(out.name, c.upperName);
    EXPECT_EQ(out.modelCode, c.imageCode);
    EXPECT_EQ(out.mode, c.mode);
    EXPECT_EQ(out.firmwareText, c.firmwareText);
  }
}

// Every image row against every device row: exactly the pairs in `fitting` fit.
TEST(ModelTable, AndRuleOverBothTables) {
  const std::pair<std::string_view, ModelCode> images[] = {
      {"KV731C", 0x4606},  {"KV731N", 0x4606},    {"KV442II", 0x0908}, {"KV317P", 0xC206},
      {"KV523C3", 0x0E1E}, {"KV523N-II", 0x0C1E}, {"KV874C", 0x3920}};
  struct Device {
    std::string_view product;
    std::string_view manufacturer;
    ModelCode code;
  };
  const Device devices[] = {{"KV523LX-III-C DFU", "QARVELT", 0x0E1E},
                            {"KV523LX-III-N DFU", "", 0x0C1E},
                            {"KV442LX-II DFU", "", 0x0908},
                            {"KV874C DFU", "", 0x3920},
                            {"KV317LX DFU", "", 0xC206},
                            {"USE CUSTOM HID", "QARVELT", 0x8000},
                            {"USE CUSTOM HID", "ACME", 0x4606}};
  // Image code, device code.
  const std::set<std::pair<ModelCode, ModelCode>> fitting = {
      {0x4606, 0x4606}, {0x0908, 0x0908}, {0xC206, 0xC206}, {0x0E1E, 0x0E1E},
      {0x0C1E, 0x0C1E}, {0x0C1E, 0x0E1E}, {0x3920, 0x3920}};
  for (const auto& [name, imageCode] : images) {
    for (const Device& device : devices) {
      ASSERT_EQ(ModelCodeForDevice(device.product, device.manufacturer), device.code);
      const bool expected = fitting.contains({imageCode, device.code});
      MatchOutput out;
      const std::string nameSlot = Slot(name);
      EXPECT_EQ(MatchImage({.nameSlot = nameSlot,
                            .versionSlot = Slot(""),
                            .deviceProduct = device.product,
                            .deviceModelCode = device.code},
                           out),
                expected)
          << name << " with " << device.product << " / " << device.manufacturer;
      EXPECT_EQ(out.modelCode, imageCode);
    }
  }
}

}  // namespace
}  // namespace brelmox
