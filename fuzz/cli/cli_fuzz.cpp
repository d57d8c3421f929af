// SPDX-License-Identifier: MIT
// The command-line tool run in-process with arguments drawn from its own words and from the
// input, an image file and a payload file made of input bytes, and one simulated device whose
// strings come from the input. Files live in a scratch folder that is the working folder while
// the tool runs (libFuzzer reads its corpus between runs, from the folder it was started in), and
// no argument holds a '/', so nothing outside that folder is written. Whatever comes, the
// tool must not crash, and no control byte may reach its output other than its own newline,
// carriage return and the erase-to-end-of-line code of its progress bar.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commands/brelmox_cli.h"
#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"

namespace brelmox::cli {
namespace {

// Makes the scratch folder (once) the working folder, until it goes out of scope.
class InScratch {
 public:
  InScratch() : before_(std::filesystem::current_path()) {
    static const std::filesystem::path dir = [] {
      char name[] = "/tmp/brelmox-fuzz-cli-XXXXXX";
      if (mkdtemp(name) == nullptr) std::abort();
      return std::filesystem::path(name);
    }();
    std::filesystem::current_path(dir);
  }
  ~InScratch() { std::filesystem::current_path(before_); }

 private:
  const std::filesystem::path before_;
};

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string WithoutSlashes(std::string text) {
  std::erase(text, '/');
  return text;
}

// Stands for a text from the input in the word list.
constexpr std::string_view kFree = "\x01";

constexpr std::array<std::string_view, 29> kWords{"list",        "info",
                                                  "update",      "pack",
                                                  "doctor",      "--json",
                                                  "--yes",       "--force",
                                                  "--device",    "--trace",
                                                  "--model",     "--version",
                                                  "--format",    "--wait=0",
                                                  "--simulate",  "--help",
                                                  "image.dfu",   "payload.bin",
                                                  "out.dfu",     "trace.jsonl",
                                                  "0.2",         "0.3",
                                                  "wide",        "KV874C",
                                                  "sim://hid/0", "--simulate=trigger",
                                                  "-y",          kFree,
                                                  kFree};

// Allowed: printable bytes, newline, carriage return, bytes of UTF-8 above U+009F, and "\x1b[K".
void CheckNoStrayControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\x1b' && text.compare(i, 3, "\x1b[K") == 0) {
      i += 2;
      continue;
    }
    if (byte == '\n' || byte == '\r') continue;
    if (byte < 0x20 || byte == 0x7F) std::abort();
    // The C1 controls (U+0080 to U+009F), which some terminals obey as well.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) std::abort();
    }
  }
}

}  // namespace
}  // namespace brelmox::cli

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brelmox;
  using namespace brelmox::cli;
  const InScratch scratch;
  FuzzedDataProvider input(data, size);

  std::vector<std::string> args;
  const int count = input.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < count; ++i) {
    const std::string_view word =
        kWords[input.ConsumeIntegralInRange<std::size_t>(0, kWords.size() - 1)];
    args.push_back(word == kFree ? WithoutSlashes(input.ConsumeRandomLengthString(40))
                                 : std::string(word));
  }
  const bool outIsTerminal = input.ConsumeBool();
  SimDeviceInfo info;
  if (input.ConsumeBool()) {
    const std::string product = input.ConsumeRandomLengthString(40);
    const std::string manufacturer = input.ConsumeRandomLengthString(40);
    info.product = std::u16string(product.begin(), product.end());
    info.manufacturer = std::u16string(manufacturer.begin(), manufacturer.end());
  }
  info.openable = input.ConsumeBool();
  const std::string payload = input.ConsumeRandomLengthString(4096);
  WriteFile("payload.bin", payload);
  WriteFile("image.dfu", input.ConsumeRemainingBytesAsString());

  SimBus bus;
  auto device = std::make_shared<SimUpdateDevice>();
  bus.Plug(info, device);
  std::ostringstream out;
  std::ostringstream err;
  CliIo io{.out = out, .err = err, .outIsTerminal = outIsTerminal};
  RunBrelmox(args, io, [&bus](const auto&) { return std::make_unique<LentPlatform>(bus); });
  device->Stop();
  std::filesystem::remove("out.dfu");
  std::filesystem::remove("trace.jsonl");

  CheckNoStrayControl(out.str());
  CheckNoStrayControl(err.str());
  return 0;
}
