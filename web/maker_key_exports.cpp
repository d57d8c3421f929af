// SPDX-License-Identifier: MIT
// The maker's public keys the page believes a catalog of firmware by, as the build put them into
// res/maker_keys.h: the page's JavaScript reads them from here, never from a file it fetched.

#include <emscripten.h>

#include <string>

#include "res/maker_keys.h"

extern "C" {

// The key in `slot` (0 or 1) as PEM; empty for an unused slot.
EMSCRIPTEN_KEEPALIVE const char* web_maker_key(int slot) {
  static const std::string keys[] = {std::string(brelmox::maker::kCatalogKeys[0]),
                                     std::string(brelmox::maker::kCatalogKeys[1])};
  return slot == 0 || slot == 1 ? keys[slot].c_str() : "";
}

}  // extern "C"
