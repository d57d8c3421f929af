#pragma once
// The sample image of the simulated demonstration: a made-up payload in an image file that
// fits the simulated device, so that a newcomer can watch a whole update without hardware.

#include <QString>
#include <string_view>

namespace brelmox {

// Writes the sample image for the device with this HID product string into `directory` and
// returns its path; an empty string when the file cannot be written. A flash unit in its
// update mode ("<model> DFU") gets an image named after its model, the trigger in agency mode
// one for the KV731C flash it relays to.
QString WriteSampleImage(const QString& directory, std::string_view product);

}  // namespace brelmox
