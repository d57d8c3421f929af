// SPDX-License-Identifier: MIT
#include <windows.h>
// After windows.h.
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/catalog/certificate_check_windows.h"
#include "cli/catalog/download.h"

namespace brelmox::cli {

namespace {

using Kind = DownloadError::Kind;
using Clock = std::chrono::steady_clock;

// Fetches one URL into memory with synchronous WinHTTP calls on a detached thread, while the
// caller waits and may give up first. Transfer does the request and appends the body to a Shared
// object, which both threads own through a shared_ptr, and reports its pace through Progress.
// Download wakes on that or every 100 ms to look for the end, Ctrl-C or a stalled clock. Failures
// on the worker travel back as an exception_ptr and are thrown again in the caller.
struct HandleCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// One UTF-8 byte gives at most one UTF-16 unit, so text.size() units are enough room: a two-byte
// letter becomes one unit, a four-byte character two. The result is then cut to the length
// written; empty or failed input gives an empty string.
std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return wide;
}

// What the transfer, on its own thread, and the caller, who waits for it, share. A synchronous
// WinHTTP call is not bounded by the system's time-outs in every case (a server that accepts
// and never answers), so the caller gives up on a transfer that makes no progress for the
// time-out, or on Ctrl-C, and leaves it to end by itself.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  Clock::time_point lastProgress = Clock::now();
  // Bytes received since lastProgress was last moved; guarded by the mutex, as are lastProgress,
  // answered and done.
  std::size_t spanBytes = 0;
  bool answered = false;
  bool done = false;
  std::exception_ptr error;
  std::vector<std::uint8_t> bytes;

  // The transfer calls this with 0 once the response header is in, then after each block. The
  // first call restarts the clock whatever its count. Later ones restart it only when enough has
  // gathered: at 20 s that is 20480 bytes, so a block of 16384 leaves the clock alone and 4096
  // more restart it and clear the sum.
  void Progress(std::size_t count, std::chrono::seconds timeout) {
    {
      std::lock_guard lock(mutex);
      // Progress that counts keeps up kMinBytesPerSecond over the time-out's span.
      spanBytes += count;
      if (!answered ||
          spanBytes >= static_cast<std::size_t>(kMinBytesPerSecond * timeout.count())) {
        lastProgress = Clock::now();
        spanBytes = 0;
      }
      answered = true;
    }
    changed.notify_all();
  }
};

[[noreturn]] void Fail(const std::string& url, int seconds, bool answered) {
  // Read before anything else here, since later calls could overwrite the thread's last error.
  const DWORD error = GetLastError();
  if (error == ERROR_WINHTTP_SECURE_FAILURE || error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR ||
      error == ERROR_WINHTTP_SECURE_INVALID_CA || error == ERROR_WINHTTP_SECURE_CERT_CN_INVALID ||
      error == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID) {
    throw DownloadError(Kind::kNoAnswer, "the server at " + url +
                                             " did not prove who it is (its certificate: error " +
                                             std::to_string(error) + ")");
  }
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

void Transfer(const std::string& url, const DownloadLimits& limits, Shared& shared) {
  const std::wstring wideUrl = Wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks for a pointer into wideUrl instead of a copy. The
  // parts are not null-terminated, so each is copied by its length, and wideUrl must live until
  // then.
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

  // The three handles are closed in reverse order of declaration: request, connection, session.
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
  // A redirect then arrives as a plain status other than 200 and ends as kStatus below.
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
  std::optional<CertificateAuthority> authority;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS && !limits.caFile.empty()) {
    // This may throw CliError on the worker thread; the caller gets it through the shared
    // exception_ptr.
    authority.emplace(limits.caFile);
    // The system's store does not know the authority: its verdict is left out and the chain
    // checked against the authority alone once the handshake is done, before anything is read.
    DWORD unknownAuthority = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &unknownAuthority,
                     sizeof unknownAuthority);
  }
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                          0, 0, 0)) {
    Fail(url, seconds, false);
  }
  if (authority && !authority->Vouches(request.get(), host)) {
    throw DownloadError(Kind::kNoAnswer, "the server at " + url +
                                             " did not prove who it is (its certificate is not "
                                             "one of " +
                                             limits.caFile + " for that name)");
  }
  if (!WinHttpReceiveResponse(request.get(), nullptr)) Fail(url, seconds, false);
  shared.Progress(0, limits.timeout);
  DWORD status = 0;
  DWORD statusSize = sizeof status;
  WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX);
  if (status != 200) {
    throw DownloadError(Kind::kStatus, "the server has no " + url + " (HTTP status " +
                                           std::to_string(status) + ")");
  }

  // Filled without the mutex: the caller does not touch these bytes until it has seen done set.
  std::vector<std::uint8_t>& bytes = shared.bytes;
  while (true) {
    // What has arrived; a read of more than that could wait for all of it.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.get(), &available)) Fail(url, seconds, true);
    if (available == 0) break;
    std::uint8_t chunk[16384];
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), chunk, std::min<DWORD>(available, sizeof chunk), &got)) {
      Fail(url, seconds, true);
    }
    if (got == 0) break;
    // The bytes held never exceed maxBytes, so the subtraction cannot wrap; a block that would
    // pass the limit is not added.
    if (got > limits.maxBytes - bytes.size()) {
      throw DownloadError(Kind::kTooLarge,
                          url + " is larger than " + std::to_string(limits.maxBytes) + " bytes");
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
    shared.Progress(got, limits.timeout);
  }
}

}  // namespace

std::vector<std::uint8_t> Download(const std::string& url, const DownloadLimits& limits,
                                   InterruptFlag* interrupt) {
  auto shared = std::make_shared<Shared>();
  // The thread takes copies of url and limits and a share of the state, because it may still be
  // running after the caller has thrown and its arguments are gone. The interrupt flag stays with
  // the caller.
  std::thread([url, limits, shared] {
    try {
      Transfer(url, limits, *shared);
    } catch (...) {
      shared->error = std::current_exception();
    }
    {
      // Setting done under the mutex, after error or bytes are final, is what lets the caller read
      // both afterwards.
      std::lock_guard lock(shared->mutex);
      shared->done = true;
    }
    shared->changed.notify_all();
  }).detach();

  std::unique_lock lock(shared->mutex);
  while (!shared->done) {
    // The wait releases the mutex, so the worker can report. Ctrl-C does not signal the condition,
    // hence the short limit.
    shared->changed.wait_for(lock, std::chrono::milliseconds(100));
    // A transfer that ended during the wait counts as ended, even if Ctrl-C or the time-out came
    // at the same moment.
    if (shared->done) break;
    if (interrupt != nullptr && interrupt->Take() > 0) {
      throw DownloadError(Kind::kInterrupted, "interrupted");
    }
    if (Clock::now() - shared->lastProgress >= limits.timeout) {
      const int seconds = static_cast<int>(limits.timeout.count());
      if (shared->answered) {
        throw DownloadError(Kind::kTooSlow, "the server at " + url +
                                                " sent less than 1 KiB a second for " +
                                                std::to_string(seconds) + " s: gave up");
      }
      throw DownloadError(Kind::kNoAnswer, "the server at " + url + " did not answer within " +
                                               std::to_string(seconds) + " s");
    }
  }
  if (shared->error) std::rethrow_exception(shared->error);
  return std::move(shared->bytes);
}

}  // namespace brelmox::cli
