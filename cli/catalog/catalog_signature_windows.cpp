// SPDX-License-Identifier: MIT
// Windows: the signature checked with CNG, the key read from its PEM by the system's CryptoAPI.
// Signing is the maker's job and is done on Linux.
#include <windows.h>
// After windows.h.
#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>
#include <memory>
#include <string>

#include "cli/catalog/catalog_signature.h"

namespace brelmox::cli {

namespace {

// Verifies the catalog's signature with CNG. The key goes from PEM to DER, is decoded to its
// public key structure, is checked to be P-256 and is then imported as a CNG handle; a failure at
// any of these steps throws CatalogKeyError. The catalog is hashed separately, and the digest is
// verified against the raw signature. SignCatalog exists here only to refuse.
std::vector<BYTE> DerOfPem(std::string_view pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &size, nullptr, nullptr)) {
    throw CatalogKeyError("the key is not a public key (PEM, ECDSA P-256)");
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            der.data(), &size, nullptr, nullptr)) {
    throw CatalogKeyError("the key is not a public key (PEM, ECDSA P-256)");
  }
  der.resize(size);
  return der;
}

// CNG key handles are plain void pointers, so unique_ptr<void> can hold one; it skips the closer
// for null.
struct KeyCloser {
  void operator()(void* key) const { BCryptDestroyKey(static_cast<BCRYPT_KEY_HANDLE>(key)); }
};

std::unique_ptr<void, KeyCloser> ImportP256(std::string_view pem) {
  const std::vector<BYTE> der = DerOfPem(pem);
  CERT_PUBLIC_KEY_INFO* info = nullptr;
  DWORD infoSize = 0;
  // CRYPT_DECODE_ALLOC_FLAG makes the call allocate the structure, which the caller must release
  // with LocalFree.
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(),
                           static_cast<DWORD>(der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &info,
                           &infoSize)) {
    throw CatalogKeyError("the key is not a public key (PEM, ECDSA P-256)");
  }
  const std::unique_ptr<CERT_PUBLIC_KEY_INFO, decltype(&LocalFree)> owned(info, &LocalFree);
  // An EC key whose curve is P-256 (its OID in DER), with an uncompressed point of 65 bytes.
  static constexpr BYTE kP256Oid[] = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
  const CRYPT_OBJID_BLOB& curve = info->Algorithm.Parameters;
  // The size is compared before the bytes, so std::equal never reads past the end of the curve's
  // parameters. The 65 bytes are one marker byte and two coordinates of 32; a compressed point
  // would have 33 and is refused.
  const bool p256 = std::string_view(info->Algorithm.pszObjId) == szOID_ECC_PUBLIC_KEY &&
                    curve.cbData == sizeof kP256Oid &&
                    std::equal(kP256Oid, kP256Oid + sizeof kP256Oid, curve.pbData) &&
                    info->PublicKey.cbData == 65;
  BCRYPT_KEY_HANDLE key = nullptr;
  // The import runs only for a key that passed the check, and a failed import gives the same
  // message.
  if (!p256 || !CryptImportPublicKeyInfoEx2(X509_ASN_ENCODING, info, 0, nullptr, &key)) {
    throw CatalogKeyError("the key is not a public key (PEM, ECDSA P-256)");
  }
  std::unique_ptr<void, KeyCloser> handle(key);
  return handle;
}

std::vector<UCHAR> Sha256Of(std::span<const std::uint8_t> data) {
  std::vector<UCHAR> digest(32);
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
    throw CatalogKeyError("the system cannot compute a SHA-256");
  }
  // BCryptHash declares its input without const though it only reads it, hence the cast.
  const LONG status =
      BCryptHash(algorithm, nullptr, 0, const_cast<PUCHAR>(data.data()),
                 static_cast<ULONG>(data.size()), digest.data(), static_cast<ULONG>(digest.size()));
  // Closed before the status is looked at, so a failed hash does not leak the provider.
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (status != 0) throw CatalogKeyError("the system cannot compute a SHA-256");
  return digest;
}

}  // namespace

bool SignatureVerifies(std::string_view publicKeyPem, std::span<const std::uint8_t> data,
                       std::span<const std::uint8_t> signature) {
  const std::unique_ptr<void, KeyCloser> key = ImportP256(publicKeyPem);
  // An unusable key has thrown by now, even when the signature is empty; KeyFromFile relies on
  // that order to test a key.
  if (signature.size() != kSignatureSize) return false;
  // BCryptVerifySignature works on a digest and does not hash the data itself. Any status but 0,
  // whether mismatch or error, counts as not verified.
  std::vector<UCHAR> digest = Sha256Of(data);
  // CNG takes the raw r || s as it is.
  return BCryptVerifySignature(static_cast<BCRYPT_KEY_HANDLE>(key.get()), nullptr, digest.data(),
                               static_cast<ULONG>(digest.size()),
                               const_cast<PUCHAR>(signature.data()),
                               static_cast<ULONG>(signature.size()), 0) == 0;
}

// Throws the same type as an unusable key does, so a caller that handles CatalogKeyError needs no
// separate case for Windows.
MadeSignature SignCatalog(std::string_view, std::span<const std::uint8_t>) {
  throw CatalogKeyError(
      "this Windows build does not make catalogs: the maker signs them with the Linux build "
      "(brelmox catalog make)");
}

}  // namespace brelmox::cli
