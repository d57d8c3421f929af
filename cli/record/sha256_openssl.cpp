// SPDX-License-Identifier: MIT
#include <openssl/evp.h>

#include <stdexcept>

#include "cli/record/sha256.h"
#include "cli/text/hex_text.h"

namespace brelmox::cli {

// Hashes the bytes in a single EVP_Digest call, which returns 1 on success and sets the length to
// 32, so LowerHex sees just the filled part of the buffer.
std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("the SHA-256 of the image could not be computed");
  }
  return LowerHex({digest, length});
}

}  // namespace brelmox::cli
