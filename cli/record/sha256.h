// SPDX-License-Identifier: MIT
#pragma once
// The SHA-256 of an image's bytes, for the station's record: from OpenSSL's libcrypto on Linux
// (sha256_openssl.cpp), from the system's cryptography API on Windows (sha256_windows.cpp).

#include <cstdint>
#include <span>
#include <string>

namespace brelmox::cli {

// 64 lower-case hex digits. Throws std::runtime_error when the library cannot compute it.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace brelmox::cli
