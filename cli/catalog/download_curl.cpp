// SPDX-License-Identifier: MIT
#include <curl/curl.h>

#include <memory>

#include "cli/catalog/download.h"

namespace brelmox::cli {

namespace {

// Fetches one URL into memory with a blocking libcurl transfer on the caller's thread. While it
// runs, libcurl hands body data to Receive and calls Progress regularly; both work on the Transfer
// that Download keeps on its stack. A callback can only make libcurl stop, so it leaves the reason
// in a flag there. Download reads those flags before libcurl's own result, then checks the HTTP
// status, and turns failures into a DownloadError.
struct Transfer {
  std::vector<std::uint8_t> bytes;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  InterruptFlag* interrupt = nullptr;
  bool interrupted = false;
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // The bytes held never exceed maxBytes, so the subtraction cannot wrap. With a limit of 100 and
  // 90 held, 10 more fit; 11 stop the transfer and nothing of that block is kept.
  if (length > transfer.maxBytes - transfer.bytes.size()) {
    transfer.tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.bytes.insert(transfer.bytes.end(), data, data + length);
  return length;
}

// Called at least once a second, also while nothing arrives.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  // Once set, the flag stays set, so a later call still asks to stop; a non-zero return makes
  // libcurl abort.
  if (transfer.interrupt != nullptr && transfer.interrupt->Take() > 0) transfer.interrupted = true;
  return transfer.interrupted ? 1 : 0;
}

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

std::vector<std::uint8_t> Download(const std::string& url, const DownloadLimits& limits,
                                   InterruptFlag* interrupt) {
  // The function-local static runs the global set-up once, even when several threads call, and
  // keeps its result for later calls.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::unique_ptr<CURL, CurlCleanup> curl(initialised == CURLE_OK ? curl_easy_init()
                                                                        : nullptr);
  if (!curl) throw DownloadError(DownloadError::Kind::kNoAnswer, "the download could not start");
  Transfer transfer;
  transfer.maxBytes = limits.maxBytes;
  transfer.interrupt = interrupt;
  const long seconds = static_cast<long>(limits.timeout.count());
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!limits.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, limits.caFile.c_str());
  // Keeps libcurl from using signals for its time-outs, which would affect the whole process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, seconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kMinBytesPerSecond);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
  // Refuses early when the server announces a larger size; without an announced size, the count in
  // Receive holds the limit.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  const CURLcode result = curl_easy_perform(c);

  using Kind = DownloadError::Kind;
  // The flags come first: a stop by a callback shows in result only as a general write error or
  // abort.
  if (transfer.interrupted) throw DownloadError(Kind::kInterrupted, "interrupted");
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    throw DownloadError(Kind::kTooLarge,
                        url + " is larger than " + std::to_string(limits.maxBytes) + " bytes");
  }
  if (result == CURLE_OPERATION_TIMEDOUT) {
    long connected = 0;
    // The response code stays 0 until a response has come, which tells no answer from one that
    // came too slowly.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &connected);
    if (connected == 0) {
      throw DownloadError(Kind::kNoAnswer, "the server at " + url + " did not answer within " +
                                               std::to_string(seconds) + " s");
    }
    throw DownloadError(Kind::kTooSlow, "the server at " + url +
                                            " sent less than 1 KiB a second "
                                            "for " +
                                            std::to_string(seconds) + " s: gave up");
  }
  if (result == CURLE_PEER_FAILED_VERIFICATION) {
    throw DownloadError(Kind::kNoAnswer, "the server at " + url +
                                             " did not prove who it is (its certificate: " +
                                             curl_easy_strerror(result) + ")");
  }
  if (result != CURLE_OK) {
    throw DownloadError(Kind::kNoAnswer,
                        "nobody answers at " + url + " (" + curl_easy_strerror(result) + ")");
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    throw DownloadError(Kind::kStatus, "the server has no " + url + " (HTTP status " +
                                           std::to_string(status) + ")");
  }
  return std::move(transfer.bytes);
}

}  // namespace brelmox::cli
