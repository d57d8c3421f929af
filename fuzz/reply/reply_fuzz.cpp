// SPDX-License-Identifier: MIT
// Feeds arbitrary 65-byte input reports to AcceptReply in every mode, and checks the CRC engines
// against each other over the whole input.

#include <algorithm>
#include <cstdlib>

#include "protocol/crc32.h"
#include "protocol/crc32_engine.h"
#include "protocol/packets.h"

namespace brelmox {
namespace {

// Replays one input through two checks and aborts on any mismatch, which the fuzzer records as a
// crash. AcceptReply is compared with results worked out here from the raw report; each CRC engine
// is compared with the default functions.
void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace
}  // namespace brelmox

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brelmox;
  // Starts zeroed, so an input shorter than the report leaves a defined tail.
  OutputReport report{};
  std::copy_n(data, std::min(size, report.size()), report.begin());

  for (ProtocolMode mode : {ProtocolMode::kU, ProtocolMode::kV, ProtocolMode::kW}) {
    PacketBuffers buffers;
    const bool accepted = buffers.AcceptReply(report, mode);
    // The bytes after the report id must be copied even when the reply is refused, since PacketCrc
    // below reads them from the buffer.
    Check(std::equal(report.begin() + 1, report.end(), buffers.packetBuffer.begin()));
    // Lowest byte first: 78 56 34 12 gives 0x12345678.
    const std::uint32_t stored = std::uint32_t{report[61]} | (std::uint32_t{report[62]} << 8) |
                                 (std::uint32_t{report[63]} << 16) |
                                 (std::uint32_t{report[64]} << 24);
    Check(accepted == (PacketCrc(buffers.packetBuffer, mode) == stored));
  }

  const auto length = static_cast<std::uint32_t>(size);
  for (Crc32Engine engine : {Crc32Engine::kPortable, Crc32Engine::kCarrylessMultiply}) {
    Check(Crc32BytesWith(engine, data, length) == Crc32Bytes(data, length));
    // Whole words only: 10 bytes make 2 words, and the last 2 bytes are left out.
    Check(Crc32WordsLeWith(engine, data, length / 4) == Crc32WordsLe(data, length / 4));
  }
  return 0;
}
