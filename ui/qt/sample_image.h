// SPDX-License-Identifier: MIT
#pragma once
// The sample image of the simulated demonstration (image/sample_image.h), written to a folder.

#include <QString>
#include <string_view>

namespace brelmox {

// Writes the sample image for the device with this HID product string into `directory` and
// returns its path; an empty string when the file cannot be written.
QString WriteSampleImage(const QString& directory, std::string_view product);

}  // namespace brelmox
