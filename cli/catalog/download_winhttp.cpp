// SPDX-License-Identifier: MIT
#include <windows.h>
// After windows.h.
#include <winhttp.h>

#include <chrono>
#include <memory>

#include "cli/catalog/download.h"

namespace brelmox::cli {

namespace {

using Kind = DownloadError::Kind;

struct HandleCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return wide;
}

[[noreturn]] void Fail(const std::string& url, int seconds, bool answered) {
  const DWORD error = GetLastError();
  if (error == ERROR_WINHTTP_TIMEOUT) {
    if (answered) {
      throw DownloadError(Kind::kTooSlow, "the server at " + url +
                                              " sent less than 1 KiB a second for " +
                                              std::to_string(seconds) + " s: gave up");
    }
    throw DownloadError(Kind::kNoAnswer, "the server at " + url + " did not answer within " +
                                             std::to_string(seconds) + " s");
  }
  throw DownloadError(Kind::kNoAnswer,
                      "nobody answers at " + url + " (error " + std::to_string(error) + ")");
}

}  // namespace

std::vector<std::uint8_t> Download(const std::string& url, const DownloadLimits& limits,
                                   InterruptFlag* interrupt) {
  const std::wstring wideUrl = Wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) {
    throw DownloadError(Kind::kNoAnswer, url + " is not a web address");
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                            std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  const int seconds = static_cast<int>(limits.timeout.count());
  const int millis = seconds * 1000;

  const Handle session(WinHttpOpen(L"brelmox", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) Fail(url, seconds, false);
  WinHttpSetTimeouts(session.get(), millis, millis, millis, millis);
  const Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) Fail(url, seconds, false);
  const Handle request(
      WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES,
                         parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!request) Fail(url, seconds, false);
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                          0, 0, 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr)) {
    Fail(url, seconds, false);
  }
  DWORD status = 0;
  DWORD statusSize = sizeof status;
  WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX);
  if (status != 200) {
    throw DownloadError(Kind::kStatus, "the server has no " + url + " (HTTP status " +
                                           std::to_string(status) + ")");
  }

  std::vector<std::uint8_t> bytes;
  // The rate is judged over each time-out's span, as libcurl does on Linux.
  auto spanStart = std::chrono::steady_clock::now();
  std::size_t spanBytes = 0;
  while (true) {
    if (interrupt != nullptr && interrupt->Take() > 0) {
      throw DownloadError(Kind::kInterrupted, "interrupted");
    }
    std::uint8_t chunk[16384];
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), chunk, sizeof chunk, &got)) Fail(url, seconds, true);
    if (got == 0) break;
    if (got > limits.maxBytes - bytes.size()) {
      throw DownloadError(Kind::kTooLarge,
                          url + " is larger than " + std::to_string(limits.maxBytes) + " bytes");
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
    spanBytes += got;
    const auto now = std::chrono::steady_clock::now();
    if (now - spanStart >= limits.timeout) {
      if (spanBytes < static_cast<std::size_t>(kMinBytesPerSecond) * seconds) {
        SetLastError(ERROR_WINHTTP_TIMEOUT);
        Fail(url, seconds, true);
      }
      spanStart = now;
      spanBytes = 0;
    }
  }
  return bytes;
}

}  // namespace brelmox::cli
