// SPDX-License-Identifier: MIT
#include "image/model_table.h"

#include <array>
#include <optional>

#include "image/image_layout.h"

namespace brelmox {
namespace {

struct ImageRow {
  std::string_view name;
  std::string_view model;      // the model as the window names it
  std::string_view separator;  // the firmware text is the model, this and the version
  ModelCode code;
  // The mode when the device is the trigger in its agency mode; other devices get 'W'.
  std::optional<ProtocolMode> agencyMode;
};

constexpr std::array<ImageRow, 7> kImageRows{{
    {"KV731C", "KV731LX-C", " VER:", 0x4606, ProtocolMode::kV},
    {"KV731N", "KV731LX-N", " VER:", 0x4606, ProtocolMode::kU},
    {"KV442II", "KV442LX-II", "\t", 0x0908, std::nullopt},
    {"KV317P", "KV317P", "\t", 0xC206, std::nullopt},
    {"KV523C3", "KV523LX-C III", "\t ", 0x0E1E, std::nullopt},
    {"KV523N-II", "KV523LX-N II", "\t", 0x0C1E, std::nullopt},
    {"KV874C", "KV874C", "\t", 0x3920, std::nullopt},
}};

const ImageRow* FindImageRow(std::string_view upperName) {
  for (const ImageRow& row : kImageRows) {
    if (row.name == upperName) return &row;
  }
  return nullptr;
}

constexpr ModelCode kMakerDeviceCode = 0x8000;
constexpr ModelCode kOtherDeviceCode = 0x4606;

// The product string with every " DFU" taken out, for the name rule; none is left afterwards,
// not even one that a removal joins together.
std::string WithoutDfu(std::string_view product) {
  constexpr std::string_view kDfu = " DFU";
  std::string rest(product);
  for (auto at = rest.find(kDfu); at != std::string::npos; at = rest.find(kDfu)) {
    rest.erase(at, kDfu.size());
  }
  return rest;
}

}  // namespace

std::string ImageModelName(std::string_view upperName) {
  const ImageRow* row = FindImageRow(upperName);
  return std::string(row ? row->model : upperName);
}

ModelCode ModelCodeForDevice(std::string_view product, std::string_view manufacturer) {
  const DeviceRow* row = FindDeviceRow(product);
  if (row && row->code) return *row->code;
  return manufacturer == kBrand ? kMakerDeviceCode : kOtherDeviceCode;
}

bool MatchImage(const MatchInput& in, MatchOutput& out) {
  const std::string_view storedName = FieldText(in.nameSlot);
  const std::string_view version = FieldText(in.versionSlot);
  out.name = UpperCased(storedName);
  out.modelCode = 0;
  out.mode = ProtocolMode::kW;
  // A name in no row keeps code 0 and is shown as stored, a tab and a space before the version.
  out.firmwareText = std::string(storedName) + "\t " + std::string(version);
  if (const ImageRow* row = FindImageRow(out.name)) {
    out.modelCode = row->code;
    out.firmwareText = std::string(row->model) + std::string(row->separator) + std::string(version);
    // A device without a mode of its own (the trigger) runs in the image's agency mode.
    const DeviceRow* device = FindDeviceRow(in.deviceProduct);
    if (row->agencyMode && device && !device->mode) out.mode = *row->agencyMode;
  }
  if (out.modelCode != 0) return CodesFit(out.modelCode, in.deviceModelCode);
  return out.name == WithoutDfu(in.deviceProduct);
}

}  // namespace brelmox
