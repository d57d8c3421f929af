/*
 * Maps the model names a user types to the simulated devices of the known-device table and lists
 * those names for messages. Both functions walk the same table, so a new entry is accepted and
 * listed together.
 */
#include "cli/platform_session.h"

#include "cli/known_devices.h"
#include "image/model_table.h"

namespace brelmox::cli {

std::optional<SimulatedModel> ParseSimulatedModel(std::string_view text) {
  const std::string wanted = UpperCased(text);
  for (const KnownDevice& device : KnownDevices()) {
    const bool trigger = device.product == "USE CUSTOM HID";
    // For a product "X DFU", both "x" and "x dfu" match once upper-cased; the custom HID product
    // also answers to "trigger".
    if ((trigger && wanted == "TRIGGER") || wanted == device.product ||
        (!trigger && wanted + " DFU" == device.product)) {
      return SimulatedModel{std::string(device.product), std::string(device.manufacturer)};
    }
  }
  return std::nullopt;
}

std::string SimulatedModelChoices() {
  std::string choices;
  for (const KnownDevice& device : KnownDevices()) {
    if (!choices.empty()) choices += ", ";
    const std::string_view product = device.product;
    choices += product.ends_with(" DFU") ? product.substr(0, product.size() - 4) : "trigger";
  }
  return choices;
}

}  // namespace brelmox::cli
