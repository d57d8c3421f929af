// SPDX-License-Identifier: MIT
#pragma once
// The main window's instructions, as its framed text shows them: eleven lines joined by CR LF,
// the continuation lines indented by three spaces.

#include <string_view>

namespace brelmox {

inline constexpr std::string_view kInstructionText =
    "1.Connect the trigger in off state to the computer through a USB data line;\r\n"
    "2.Press GR button on the trigger to start up and enter into KV731 upgrade\r\n"
    "   agency mode;\r\n"
    "3.Press MODE button on KV731 to start up and enter into wireless upgrade\r\n"
    "   mode;\r\n"
    "4.Click [BROWSE] button to select the firmware to be updated;\r\n"
    "5.Click [UPDATE] button to start updating;\r\n"
    "6.Wait until the upgrade is completed and then disconnect (the speedlite will\r\n"
    "   restart automatically when the upgrade is completed.);\r\n"
    "7.If the upgrade is failed, please disconnect all the devices, turn off the\r\n"
    "   power, and try to update again according to the steps above.";

}  // namespace brelmox
