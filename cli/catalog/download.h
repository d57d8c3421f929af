// SPDX-License-Identifier: MIT
#pragma once
// One file fetched over HTTP(S) into memory, with a limit on its size, on the wait for the
// server and on how slowly it may come, and stopped by Ctrl-C. libcurl on Linux
// (download_curl.cpp), WinHTTP on Windows (download_winhttp.cpp). Redirects are not followed:
// the maker's files lie where the catalog says.

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/system/interrupt.h"

namespace brelmox::cli {

struct DownloadLimits {
  std::size_t maxBytes = 0;
  // How long to wait for the connection, and for the server to send at least
  // kMinBytesPerSecond a second before giving up.
  std::chrono::seconds timeout{20};
  // For https, the one certificate authority (a PEM file) trusted instead of the system's, as
  // for a maker's test server; empty: the system's. The certificate and the host name are
  // verified either way.
  std::string caFile;
};
inline constexpr long kMinBytesPerSecond = 1024;

class DownloadError : public std::runtime_error {
 public:
  enum class Kind {
    kNoAnswer,     // nobody at the address, or no answer in time: a cached copy may do
    kTooSlow,      // it came slower than kMinBytesPerSecond for the whole time-out
    kStatus,       // the server answered with an error (404, 500, ...)
    kTooLarge,     // larger than the limit
    kInterrupted,  // Ctrl-C
  };
  DownloadError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The file's bytes; throws DownloadError. `interrupt` may be null.
std::vector<std::uint8_t> Download(const std::string& url, const DownloadLimits& limits,
                                   InterruptFlag* interrupt);

}  // namespace brelmox::cli
