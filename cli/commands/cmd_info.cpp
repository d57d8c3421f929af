// SPDX-License-Identifier: MIT
// `brelmox info FILE`: checks an image file as the dialog's loader does and shows its header,
// sizes, CRCs and the devices it fits.

#include <ostream>

#include "cli/commands/commands.h"
#include "cli/files/image_check.h"
#include "cli/text/exit_codes.h"
#include "cli/text/hex_text.h"
#include "cli/text/json_lines.h"
#include "cli/text/terminal_text.h"
#include "image/device_table.h"

namespace brelmox::cli {

namespace {

// Gathers all facts about the image first, then prints them either as one JSON object or as an
// aligned text block. Loading and the CRC reading come before any output. The fits are found by
// testing the image against the rows of the built-in device table, so no device has to be
// connected. Image strings and the file name go raw into their JSON fields but through
// TerminalText in the text block.
struct Fit {
  // Not owned: it points at a row of DeviceRows(), which must stay in place until RunInfo has
  // printed it.
  const DeviceRow* device;
  ProtocolMode mode;
};

// The known devices the image fits, each with the protocol mode its update would run in.
std::vector<Fit> FittingDevices(const FirmwareImage& image) {
  std::vector<Fit> fits;
  for (const DeviceRow& device : DeviceRows()) {
    // Only a starting value: ImageFitsDevice gets its address, and the mode is kept only when the
    // image fits.
    ProtocolMode mode = ProtocolMode::kV;
    // The model code is worked out from the row's own product and manufacturer strings, as if that
    // device were plugged in.
    if (ImageFitsDevice(image, device.product,
                        ModelCodeForDevice(device.product, device.manufacturer), &mode)) {
      fits.push_back({&device, mode});
    }
  }
  return fits;
}

// The image's model name as it stands in its header, for an image in no row of the table.
std::string NameRuleHint(const FirmwareImage& image) {
  const std::string name = TerminalText(image.name);
  return "any device whose product string is \"" + name + "\" or \"" + name + " DFU\"";
}

}  // namespace

int RunInfo(const InfoOptions& options, CliIo& io) {
  const CheckedImage checked = LoadImageOrThrow(options.file, ImageUse::kShow);
  const FirmwareImage& image = checked.image;
  const FileCrcs crcs = ReadFileCrcs(options.file);
  // Whole-number division, so packetsPerPage must not be zero and a remainder would be dropped.
  const std::uint32_t pages = image.totalPackets / image.packetsPerPage;
  // An image with nothing to write fits no device, whatever its header names.
  const bool holdsFirmware = HoldsFirmware(image);
  const std::vector<Fit> fits = holdsFirmware ? FittingDevices(image) : std::vector<Fit>();
  // A zero model code in the header adds the name rule, even when table rows fit as well.
  const bool byName = holdsFirmware && image.modelCode == 0;

  if (options.json) {
    nlohmann::json fitList = nlohmann::json::array();
    for (const Fit& fit : fits) {
      // The mode is wrapped in a one-character string because the JSON library would store a bare
      // char as a number.
      fitList.push_back({{"product", fit.device->product},
                         {"model", fit.device->name},
                         {"protocolMode", std::string(1, static_cast<char>(fit.mode))}});
    }
    nlohmann::json object{{"file", options.file},
                          {"formatTag", FormatTagOf(image)},
                          {"headerLength", image.headerLength},
                          {"modelName", image.name},
                          {"versionText", VersionTextOf(image)},
                          {"firmwareText", checked.firmwareText},
                          {"modelCode", Hex(image.modelCode, 4)},
                          {"payloadSize", image.payloadSize},
                          {"pages", pages},
                          {"packets", image.totalPackets},
                          {"storedCrc", Hex(crcs.stored, 8)},
                          {"computedCrc", Hex(crcs.computed, 8)},
                          {"fits", fitList},
                          {"holdsFirmware", holdsFirmware}};
    // The key is left out when the name rule does not apply, so a reader must test for it.
    if (byName) object["fitsByName"] = NameRuleHint(image);
    PrintJsonLine(io.out, object);
    return kExitSuccess;
  }

  io.out << TerminalText(options.file) << '\n'
         << "  format tag     \"" << TerminalText(FormatTagOf(image)) << "\"\n"
         << "  header length  " << int{image.headerLength} << " bytes\n"
         << "  model name     \"" << TerminalText(image.name) << "\"\n"
         << "  version text   \"" << TerminalText(VersionTextOf(image)) << "\"\n"
         << "  firmware text  \"" << TerminalText(checked.firmwareText) << "\"\n"
         << "  model code     " << Hex(image.modelCode, 4) << '\n'
         << "  payload        " << image.payloadSize << " bytes\n"
         << "  pages          " << pages << '\n'
         << "  packets        " << image.totalPackets << '\n'
         << "  stored CRC     " << Hex(crcs.stored, 8) << '\n'
         << "  computed CRC   " << Hex(crcs.computed, 8) << '\n'
         << "  fits           ";
  // One of these cases always fills the line. With firmware and no fitting row, a nonzero model
  // code gives "no known device", while a zero code leaves the line to the name rule below.
  if (!holdsFirmware) io.out << "no device: " << image_message::kNoFirmware;
  if (holdsFirmware && fits.empty() && image.modelCode != 0) io.out << "no known device";
  for (std::size_t i = 0; i < fits.size(); ++i) {
    // Every fit after the first starts a new line, indented to stand under the first one.
    io.out << (i > 0 ? "\n                 " : "") << fits[i].device->name << " (\""
           << fits[i].device->product << "\", protocol mode " << static_cast<char>(fits[i].mode)
           << ")";
  }
  if (byName) io.out << (fits.empty() ? "" : "\n                 ") << NameRuleHint(image);
  io.out << '\n' << std::flush;
  return kExitSuccess;
}

}  // namespace brelmox::cli
