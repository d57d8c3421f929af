# SPDX-License-Identifier: MIT
# The maker's name and web address, read by the C++ code (res/maker.h, generated from
# maker.h.in) and by the packaging.
set(BRELMOX_MAKER_NAME "Brelmox Devices Ltd.")
# The web address as the link texts show it: short enough for the narrow link controls.
set(BRELMOX_MAKER_WEB_ADDRESS "www.example.com")
# What a click on a link text opens in the system's browser.
set(BRELMOX_MAKER_WEB_URL "https://www.example.com/")
