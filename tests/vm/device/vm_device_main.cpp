// SPDX-License-Identifier: MIT
// brelmox-vm-device: the device's side of an update, played on the gadget end of a USB HID
// gadget (/dev/hidgN) inside the test guest. The same protocol model that serves the simulated
// bus answers the packets; at the end the program compares what arrived with the payload that
// was packed into the image and prints one verdict line:
//
//   DEVICE-VERDICT: PASS ...   or   DEVICE-VERDICT: FAIL <reason>
//
// and, for a whole update, "DEVICE-TIME: <pages> pages in <ms> ms (<ms> ms per page)".

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/device/update_device_model.h"
#include "tests/vm/device/hidg_endpoint.h"

namespace {

using brelmox::ProtocolMode;
using brelmox::UpdateDeviceModel;
using brelmox::vm::HidgEndpoint;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string node;
  std::string expect;
  bool reset = true;
  char mode = 'W';
  int stopAfter = -1;
  int startMs = 60000;
  int idleMs = 5000;
  int quietMs = 1500;
};

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Verdict(bool pass, const std::string& text) {
  std::printf("DEVICE-VERDICT: %s %s\n", pass ? "PASS" : "FAIL", text.c_str());
  return pass ? 0 : 1;
}

// What the model holds at the end, against what the options expect.
int Judge(const UpdateDeviceModel& model, const Options& o) {
  for (const std::string& e : model.Errors()) std::printf("DEVICE: error: %s\n", e.c_str());
  const auto& session = model.CurrentSession();
  if (!session) return Verdict(false, "no header packet was accepted");
  if (static_cast<char>(session->mode) != o.mode) {
    return Verdict(
        false, std::string("mode ") + static_cast<char>(session->mode) + ", expected " + o.mode);
  }
  if (!model.ImageComplete()) {
    return Verdict(false, "the image is incomplete: next packet " +
                              std::to_string(model.NextPacketIndex()) + " of " +
                              std::to_string(session->totalPackets));
  }
  const std::vector<std::uint8_t> expected = ReadFile(o.expect);
  const std::vector<std::uint8_t> received = model.Payload();
  if (received != expected) {
    return Verdict(false, "received " + std::to_string(received.size()) +
                              " bytes that differ from the " + std::to_string(expected.size()) +
                              " expected");
  }
  if (model.ResetReceived() != o.reset) {
    return Verdict(false, o.reset ? "no reset packet" : "a reset packet that was not expected");
  }
  if (!model.Errors().empty()) return Verdict(false, "the device logged errors");
  return Verdict(true, "received " + std::to_string(received.size()) + " bytes byte for byte in " +
                           std::to_string(session->totalPackets) + " packets, mode " + o.mode +
                           (o.reset ? ", reset answered" : ", no reset"));
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"The device's side of an update on a USB HID gadget node"};
  app.add_option("--node", o.node, "gadget node, e.g. /dev/hidg0")->required();
  app.add_option("--expect", o.expect, "the payload the image carries")->required();
  app.add_flag("--reset,!--no-reset", o.reset, "a reset packet ends the update");
  app.add_option("--mode", o.mode, "the mode the header must announce (U, V or W)");
  app.add_option("--stop-after", o.stopAfter,
                 "stop reading after this many data packets, as a device that goes away");
  app.add_option("--start-ms", o.startMs, "how long to wait for the first packet");
  app.add_option("--idle-ms", o.idleMs, "how long to wait for each further packet");
  CLI11_PARSE(app, argc, argv);

  HidgEndpoint endpoint(o.node);
  if (!endpoint.IsOpen()) return Verdict(false, "cannot open " + o.node);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("DEVICE: ready on %s\n", o.node.c_str());

  UpdateDeviceModel model;
  brelmox::vm::Report report;
  Clock::time_point started{};
  Clock::time_point finished{};
  int dataPackets = 0;
  bool any = false;
  // After the last page of an update without reset, listen a while longer: a reset packet
  // that arrives then is a fault.
  bool quiet = false;
  for (;;) {
    const int wait = quiet ? o.quietMs : any ? o.idleMs : o.startMs;
    const HidgEndpoint::Result r = endpoint.Read(report, wait);
    if (r == HidgEndpoint::Result::kTimeout) {
      if (!quiet) std::printf("DEVICE: no packet for %d ms\n", wait);
      break;
    }
    if (r == HidgEndpoint::Result::kError) {
      std::printf("DEVICE: reading the gadget failed\n");
      break;
    }
    if (report[0] == brelmox::kHeaderCommand) started = Clock::now();
    any = true;
    if (report[0] == brelmox::kDataCommand && ++dataPackets > o.stopAfter && o.stopAfter >= 0) {
      return Verdict(true, "stopped after " + std::to_string(o.stopAfter) + " data packets");
    }
    if (const auto answer = model.OnPacket(report)) {
      if (endpoint.Write(*answer, o.idleMs) != HidgEndpoint::Result::kOk) {
        std::printf("DEVICE: the host did not take the answer\n");
        break;
      }
      finished = Clock::now();
    }
    if (model.ResetReceived()) break;
    if (!o.reset && model.ImageComplete()) quiet = true;
  }

  const int verdict = Judge(model, o);
  if (verdict == 0) {
    const double ms = std::chrono::duration<double, std::milli>(finished - started).count();
    const auto pages = model.Pages().size() / brelmox::kPageSize;
    std::printf("DEVICE-TIME: %zu pages in %.1f ms (%.2f ms per page)\n", pages, ms,
                pages ? ms / static_cast<double>(pages) : 0.0);
  }
  return verdict;
}
