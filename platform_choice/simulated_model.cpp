#include "platform_choice/simulated_model.h"

#include "image/device_table.h"
#include "image/model_table.h"

namespace brelmox {

std::optional<SimulatedModel> ParseSimulatedModel(std::string_view text) {
  const std::string wanted = UpperCased(text);
  for (const DeviceRow& device : DeviceRows()) {
    if (device.simulate.empty()) continue;
    if (wanted == device.product || wanted == UpperCased(device.simulate)) {
      return SimulatedModel{std::string(device.product), std::string(device.manufacturer)};
    }
  }
  return std::nullopt;
}

std::string SimulatedModelChoices() {
  std::string choices;
  for (const DeviceRow& device : DeviceRows()) {
    if (device.simulate.empty()) continue;
    if (!choices.empty()) choices += ", ";
    choices += device.simulate;
  }
  return choices;
}

}  // namespace brelmox
