// SPDX-License-Identifier: MIT
#pragma once
// The main window's own words, the same in every front end that draws the window (both dialogs
// and the page): its labels and buttons, and the texts that follow the device and the transfer.
// The status line's words are in session/status_texts.h, the instructions in
// session/instruction_text.h, the maker's address in res/maker.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "hid/usb_hid_device.h"
#include "protocol/transfer_events.h"

namespace brelmox::window_text {

inline constexpr std::string_view kDeviceLabel = "Device Infor:";
inline constexpr std::string_view kFirmwareLabel = "Firmware Infor:";
inline constexpr std::string_view kFileLabel = "Firmware:";
inline constexpr std::string_view kBrowse = "Browse";
inline constexpr std::string_view kStart = "Start";
inline constexpr std::string_view kAbout = "About";
inline constexpr std::string_view kUpdateHint = "Please get latest update at:";

// The device text for a device the link opened: the maker's own devices by brand and product,
// any other as "connect".
std::string DeviceText(const LinkIdentity& device);
// The status line for a status of the transfer; a begun update reads "Updating....0%".
std::string StatusLine(TransferStatus status);
// The status line while data packets go out: "Updating...." and the share sent, to a tenth.
std::string ProgressLine(std::uint16_t packetsSent, std::uint16_t totalPackets);
// The bar's position for that share, within 0 to `range`: truncated 32-bit integer arithmetic,
// as the bar has always been scaled.
int ProgressPosition(std::uint16_t packetsSent, std::uint16_t totalPackets, int range);

}  // namespace brelmox::window_text
