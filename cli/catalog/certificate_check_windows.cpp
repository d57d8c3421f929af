// SPDX-License-Identifier: MIT
#include "cli/catalog/certificate_check_windows.h"

#include <memory>
#include <vector>

#include "cli/catalog/catalog_source.h"
#include "cli/files/whole_file.h"
#include "cli/text/cli_error.h"
#include "image/file_name.h"

namespace brelmox::cli {

namespace {

// Loads one certificate authority from a PEM file into a memory store, then judges an https
// server's certificate against it. The constructor keeps the parsed authority and a store holding
// it; the check passes the store to the chain builder and compares the authority with the chain's
// root. The deleters release what the Windows calls hand out, so the check's early returns free it
// too. Both handles are set once construction has succeeded.
struct CertificateFree {
  void operator()(PCCERT_CONTEXT context) const { CertFreeCertificateContext(context); }
};
struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};

[[noreturn]] void Unusable(const std::string& caFile) {
  throw CliError(kExitUsage, error_code::kBadValue,
                 "--ca-file: " + caFile + " holds no certificate (PEM)");
}

}  // namespace

CertificateAuthority::CertificateAuthority(const std::string& caFile) {
  const std::optional<std::vector<std::uint8_t>> pem =
      ReadWholeFile(PathOfFileName(caFile), kMaxCaFileBytes);
  // No value also stands for a file that cannot be read or is over the limit, so these get the
  // same message.
  if (!pem) Unusable(caFile);
  DWORD derSize = 0;
  const auto* text = reinterpret_cast<const char*>(pem->data());
  const auto textSize = static_cast<DWORD>(pem->size());
  // With no buffer the call only reports the size needed; the second call decodes into that many
  // bytes.
  if (!CryptStringToBinaryA(text, textSize, CRYPT_STRING_BASE64HEADER, nullptr, &derSize, nullptr,
                            nullptr)) {
    Unusable(caFile);
  }
  std::vector<BYTE> der(derSize);
  if (!CryptStringToBinaryA(text, textSize, CRYPT_STRING_BASE64HEADER, der.data(), &derSize,
                            nullptr, nullptr)) {
    Unusable(caFile);
  }
  authority_ = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), derSize);
  if (authority_ == nullptr) Unusable(caFile);
  roots_ = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (roots_ == nullptr ||
      !CertAddCertificateContextToStore(roots_, authority_, CERT_STORE_ADD_ALWAYS, nullptr)) {
    // The destructor does not run when a constructor throws, so what was acquired is released here
    // by hand.
    if (roots_ != nullptr) CertCloseStore(roots_, 0);
    CertFreeCertificateContext(authority_);
    Unusable(caFile);
  }
}

CertificateAuthority::~CertificateAuthority() {
  CertCloseStore(roots_, 0);
  CertFreeCertificateContext(authority_);
}

bool CertificateAuthority::Vouches(HINTERNET request, const std::wstring& host) const {
  PCCERT_CONTEXT served = nullptr;
  DWORD size = sizeof served;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &served, &size) ||
      served == nullptr) {
    return false;
  }
  const std::unique_ptr<const CERT_CONTEXT, CertificateFree> certificate(served);
  // The chain is built with the authority at hand; it must end in the authority itself, which
  // the system's store does not know (its one fault then is the untrusted root).
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT rawChain = nullptr;
  if (!CertGetCertificateChain(nullptr, served, nullptr, roots_, &para, 0, nullptr, &rawChain)) {
    return false;
  }
  const std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(rawChain);
  if (rawChain->cChain != 1 || rawChain->rgpChain[0]->cElement == 0) return false;
  const CERT_SIMPLE_CHAIN& simple = *rawChain->rgpChain[0];
  // Elements run from the server's certificate at index 0 towards the root, so the last one is
  // where the chain ended.
  const PCCERT_CONTEXT root = simple.rgpElement[simple.cElement - 1]->pCertContext;
  if (!CertCompareCertificate(X509_ASN_ENCODING, root->pCertInfo, authority_->pCertInfo)) {
    return false;
  }
  // Error bits other than the untrusted root refuse the chain: that bit alone masks to 0, but
  // together with an invalid date (0x20 | 0x1) it leaves 0x1.
  if ((rawChain->TrustStatus.dwErrorStatus & ~DWORD{CERT_TRUST_IS_UNTRUSTED_ROOT}) != 0) {
    return false;
  }
  // The server's name, the dates and every signature, as for any https server; only the
  // root's being unknown to the system is let pass, the root being the authority.
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  // The return value only says that the check could be made; its verdict is in dwError.
  return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, rawChain, &policy, &status) &&
         status.dwError == 0;
}

}  // namespace brelmox::cli
