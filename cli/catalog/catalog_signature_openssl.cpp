// SPDX-License-Identifier: MIT
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "cli/catalog/catalog_signature.h"

namespace brelmox::cli {

namespace {

// Verifies and makes the catalog's signature with libcrypto, converting between the raw 64 bytes
// stored beside the catalog and the DER form that the EVP calls use. Both directions read their
// key through MemoryOf and RequireP256, so an unusable key throws CatalogKeyError, whereas a
// signature that does not match merely gives false. SignCatalog also derives the public key from
// the private one, so the pair it returns belongs together.
struct Freer {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  void operator()(BIO* bio) const { BIO_free(bio); }
  void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};
template <typename T>
using Owned = std::unique_ptr<T, Freer>;

constexpr std::size_t kScalarSize = kSignatureSize / 2;

// The BIO reads the caller's text in place without copying it, so the text must outlive the BIO.
Owned<BIO> MemoryOf(std::string_view pem) {
  Owned<BIO> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) throw CatalogKeyError("out of memory reading a key");
  return bio;
}

// Refuses any key but one on the P-256 curve.
Owned<EVP_PKEY> RequireP256(EVP_PKEY* key, const char* what) {
  // Ownership is taken before any test, so a refused key is freed as well. A null from a failed
  // PEM read ends in the same refusal.
  Owned<EVP_PKEY> owned(key);
  char group[64] = {};
  std::size_t length = 0;
  if (!owned || !EVP_PKEY_is_a(owned.get(), "EC") ||
      EVP_PKEY_get_group_name(owned.get(), group, sizeof group, &length) != 1 ||
      std::string_view(group, length) != "prime256v1") {
    throw CatalogKeyError(std::string("the key is not ") + what + " (PEM, ECDSA P-256)");
  }
  return owned;
}

}  // namespace

bool SignatureVerifies(std::string_view publicKeyPem, std::span<const std::uint8_t> data,
                       std::span<const std::uint8_t> signature) {
  const Owned<BIO> bio = MemoryOf(publicKeyPem);
  const Owned<EVP_PKEY> key =
      RequireP256(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), "a public key");
  // The key is judged before the length: KeyFromFile passes an empty signature just to have a bad
  // key throw.
  if (signature.size() != kSignatureSize) return false;
  // OpenSSL verifies the DER form: r and s are carried over from the raw form.
  Owned<ECDSA_SIG> parts(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(signature.data(), kScalarSize, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + kScalarSize, kScalarSize, nullptr);
  // ECDSA_SIG_set0 takes over r and s only when it succeeds, so they are freed by hand on failure;
  // BN_free accepts null.
  if (!parts || r == nullptr || s == nullptr || ECDSA_SIG_set0(parts.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return false;
  }
  // Starting from null makes i2d_ECDSA_SIG allocate the buffer itself, which is why OPENSSL_free
  // releases it.
  unsigned char* der = nullptr;
  const int derLength = i2d_ECDSA_SIG(parts.get(), &der);
  if (derLength <= 0) return false;
  const std::unique_ptr<unsigned char, void (*)(unsigned char*)> derOwned(
      der, [](unsigned char* p) { OPENSSL_free(p); });
  const Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
  // EVP_DigestVerify gives 0 for a mismatch and may give a negative value for an error, so the
  // result is compared with 1 and not used as a truth value.
  return context &&
         EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(derLength), data.data(),
                          data.size()) == 1;
}

MadeSignature SignCatalog(std::string_view privateKeyPem, std::span<const std::uint8_t> data) {
  const Owned<BIO> bio = MemoryOf(privateKeyPem);
  const Owned<EVP_PKEY> key =
      RequireP256(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), "a private key");
  const Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
  std::size_t derLength = 0;
  // Signing with a null buffer only reports the largest size the signature may take.
  if (!context ||
      EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &derLength, data.data(), data.size()) != 1) {
    throw CatalogKeyError("the catalog could not be signed");
  }
  std::vector<unsigned char> der(derLength);
  // This call sets derLength to the true length, which can be below the buffer's size because DER
  // drops leading zeros; the decoding below must use derLength.
  if (EVP_DigestSign(context.get(), der.data(), &derLength, data.data(), data.size()) != 1) {
    throw CatalogKeyError("the catalog could not be signed");
  }
  const unsigned char* cursor = der.data();
  const Owned<ECDSA_SIG> parts(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(derLength)));
  MadeSignature made;
  made.signature.resize(kSignatureSize);
  // Each number is padded to 32 bytes: an r that needs only 31 is stored with one zero in front.
  // Otherwise s would not begin at byte 32, where SignatureVerifies reads it.
  if (!parts ||
      BN_bn2binpad(ECDSA_SIG_get0_r(parts.get()), made.signature.data(), kScalarSize) < 0 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(parts.get()), made.signature.data() + kScalarSize,
                   kScalarSize) < 0) {
    throw CatalogKeyError("the catalog could not be signed");
  }
  const Owned<BIO> out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_PUBKEY(out.get(), key.get()) != 1) {
    throw CatalogKeyError("the public key could not be written");
  }
  char* text = nullptr;
  // text points into memory that the BIO owns, so it is copied before out is destroyed.
  const long length = BIO_get_mem_data(out.get(), &text);
  made.publicKeyPem.assign(text, static_cast<std::size_t>(length));
  return made;
}

}  // namespace brelmox::cli
