// SPDX-License-Identifier: MIT
#pragma once
// Runs the tool as a function over a simulated bus that the test owns, with its streams
// captured, and makes image files with the image writer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands/brelmox_cli.h"
#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "image/image_writer.h"
#include "rig/image_files.h"
#include "tests/cli/typed_input.h"

namespace brelmox::cli {

// Plays the device and presses Ctrl-C, or sends the tool a stop signal, as soon as the first
// report arrives (the header).
class InterruptingDevice final : public SimDeviceBehaviour {
 public:
  enum class Press { kCtrlC, kStopSignal };
  InterruptingDevice(std::shared_ptr<SimUpdateDevice> inner, InterruptFlag& flag,
                     Press press = Press::kCtrlC)
      : inner_(std::move(inner)), flag_(flag), press_(press) {}
  SimWriteEnd OnOutputReport(SimBus& bus, SimDeviceId device,
                             std::span<const std::uint8_t> report) override {
    if (press_ == Press::kCtrlC) {
      flag_.Raise();
    } else {
      flag_.RaiseStop();
    }
    return inner_->OnOutputReport(bus, device, report);
  }

 private:
  std::shared_ptr<SimUpdateDevice> inner_;
  InterruptFlag& flag_;
  const Press press_;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two runs of the same test (two checkouts, two builds) apart.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           (std::string("brelmox-cli-") + info->test_suite_name() + "-" + info->name() + "-" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override {
    for (const auto& device : devices_) device->Stop();
    if (io_.inFd >= 0) close(io_.inFd);
    std::filesystem::remove_all(dir_);
  }

  // Runs `brelmox args...` over `platform` (the test's bus unless given).
  int Run(std::vector<std::string> args, HidPlatform* platform = nullptr) {
    HidPlatform& used = platform != nullptr ? *platform : bus_;
    simulateAsked_.clear();
    return RunBrelmox(args, io_, [this, &used](const std::vector<SimulatedDevice>& simulate) {
      simulateAsked_ = simulate;
      return std::make_unique<LentPlatform>(used);
    });
  }

  // What the user types: the tool reads it from a pipe, which ends after it.
  void Type(const std::string& text) {
    const int input = TypedInput(text);
    ASSERT_GE(input, 0);
    if (io_.inFd >= 0) close(io_.inFd);
    io_.inFd = input;
  }

  // Plugs an update device that plays the protocol at once.
  std::shared_ptr<SimUpdateDevice> PlugDevice(SimDeviceInfo info = {},
                                              SimUpdateDeviceFaults faults = {}) {
    auto device = std::make_shared<SimUpdateDevice>();
    device->SetFaults(std::move(faults));
    bus_.Plug(std::move(info), device);
    devices_.push_back(device);
    return device;
  }

  static std::vector<std::uint8_t> Payload(std::size_t size) {
    return test::PositionalPayload(size);
  }

  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    test::WriteBytes(dir_ / name, bytes);
    return (dir_ / name).string();
  }

  std::string WriteImage(const std::string& name, std::string_view model, std::size_t payloadSize,
                         std::string_view tag = "0.3") {
    const std::vector<std::uint8_t> payload = Payload(payloadSize);
    return test::WriteImageFile(
        dir_ / name, {.formatTag = tag, .name = model, .version = "V1.0", .payload = payload});
  }

  // Every line of standard output parsed as JSON.
  std::vector<nlohmann::json> JsonLines() const {
    std::vector<nlohmann::json> lines;
    std::istringstream text(out_.str());
    for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  std::filesystem::path dir_;
  SimBus bus_;
  std::vector<std::shared_ptr<SimUpdateDevice>> devices_;
  std::ostringstream out_;
  std::ostringstream err_;
  InterruptFlag interrupt_;
  CliIo io_{.out = out_,
            .err = err_,
            .inIsTerminal = false,
            .outIsTerminal = false,
            .inFd = -1,
            .interrupt = &interrupt_};
  std::vector<SimulatedDevice> simulateAsked_;
};

}  // namespace brelmox::cli
