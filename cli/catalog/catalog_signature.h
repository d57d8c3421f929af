// SPDX-License-Identifier: MIT
#pragma once
// The catalog's detached signature: ECDSA P-256 over the SHA-256 of the catalog's bytes, stored
// as the raw 64 bytes r || s (the IEEE P1363 form that the browsers' Web Crypto and Windows'
// CNG take as they are). Keys are PEM files: the maker's public key (SubjectPublicKeyInfo) and,
// for signing, the private key. OpenSSL's libcrypto on Linux (catalog_signature_openssl.cpp),
// CNG on Windows, which only verifies (catalog_signature_windows.cpp).

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brelmox::cli {

inline constexpr std::size_t kSignatureSize = 64;

// A key that cannot be used: not PEM, not an ECDSA P-256 key, or unreadable.
class CatalogKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether `signature` is the signature of `data` by the holder of `publicKeyPem`. Throws
// CatalogKeyError for a key that is no P-256 public key.
bool SignatureVerifies(std::string_view publicKeyPem, std::span<const std::uint8_t> data,
                       std::span<const std::uint8_t> signature);

// The signature of `data` with the private key in the PEM text `privateKeyPem`, and the public
// key that belongs to it (PEM). Throws CatalogKeyError for a key that is no P-256 private key,
// and on Windows always: the maker's tool signs on Linux.
struct MadeSignature {
  std::vector<std::uint8_t> signature;
  std::string publicKeyPem;
};
MadeSignature SignCatalog(std::string_view privateKeyPem, std::span<const std::uint8_t> data);

}  // namespace brelmox::cli
