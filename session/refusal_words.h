// SPDX-License-Identifier: MIT
#pragma once
// Why a file was refused and why an image does not fit the device, in plain words: the one
// table of those reasons, which the windows' message box, the page's hint and the command line
// all read. The loader's own short message stays the first thing said.

#include <string>
#include <string_view>

#include "session/session_events.h"

namespace brelmox {

// What was expected and what was found, as a clause that begins in lower case and has no full
// stop: "the file's length, 30 bytes, is not a multiple of 4: ...".
std::string RefusalReason(const ImageRefusalFacts& refusal);

// The message box's text: the loader's message on the first line, the reason as a sentence on
// the second.
std::string RefusalMessage(const ImageRefusalFacts& refusal);

// Why Start stays off for an image that does not fit the device: "This image is for KV442LX-II;
// the device is a KV874C flash unit." `imageName` is the header's upper-cased model name
// ("KV442II"), named as the window names its model; `deviceProduct` the device's upper-cased
// product string.
std::string MisfitSentence(std::string_view imageName, std::string_view deviceProduct);

}  // namespace brelmox
