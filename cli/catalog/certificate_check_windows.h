// SPDX-License-Identifier: MIT
#pragma once
// An https server's certificate checked against the one certificate authority of --ca-file, as
// WinHTTP itself checks against the system's store: the chain up to that authority, every
// signature and date in it, and the host name.

#include <windows.h>
// After windows.h.
#include <winhttp.h>

#include <string>

namespace brelmox::cli {

// Reads the authority's PEM file; throws CliError when it holds no certificate.
class CertificateAuthority {
 public:
  explicit CertificateAuthority(const std::string& caFile);
  ~CertificateAuthority();
  CertificateAuthority(const CertificateAuthority&) = delete;
  CertificateAuthority& operator=(const CertificateAuthority&) = delete;

  // Whether the server of `request`, whose TLS handshake is done, proved with a certificate of
  // this authority that it is `host`.
  bool Vouches(HINTERNET request, const std::wstring& host) const;

 private:
  PCCERT_CONTEXT authority_ = nullptr;
  HCERTSTORE roots_ = nullptr;  // holding the authority only
};

}  // namespace brelmox::cli
