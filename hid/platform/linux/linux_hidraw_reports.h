// SPDX-License-Identifier: MIT
#pragma once
// How reports cross the hidraw node. The device uses unnumbered reports: a read gives the 64
// data bytes alone, while the link works with 65 bytes, report id 0x00 first. On the way out
// hidraw takes the first byte as the report id and cuts or splits anything that is not one whole
// report, so only exactly one 65-byte report with id 0x00 may be written.

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/report.h"

namespace brelmox {

// Puts report id 0x00 in front of the bytes a read gave. Returns the framed length, or 0 (and
// writes nothing) when the framed report would not fit into `out`.
std::size_t FrameInputReport(std::span<const std::uint8_t> raw, std::span<std::uint8_t> out);

// True only for one whole output report: 65 bytes, report id 0x00 first.
bool IsWholeOutputReport(const std::uint8_t* data, std::size_t length);

}  // namespace brelmox
