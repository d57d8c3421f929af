/*
 * Hands out the typed answers one line at a time, keeping whatever was read past a line break in
 * pending_ for the next call.
 */
#include "cli/answer_poller.h"

#include <poll.h>
#include <unistd.h>

#include <utility>

namespace brelmox::cli {

std::optional<std::string> AnswerPoller::Poll(std::chrono::milliseconds wait) {
  if (fd_ < 0) return std::string();
  for (;;) {
    if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd entry{.fd = fd_, .events = POLLIN, .revents = 0};
    if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return std::nullopt;
    char buffer[256];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    // At end of input an unfinished last line is returned once, then an empty string each time.
    if (got == 0) return std::exchange(pending_, {});
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace brelmox::cli
