// SPDX-License-Identifier: MIT
#include <poll.h>
#include <unistd.h>

#include "cli/system/answer_input.h"

namespace brelmox::cli {

struct AnswerPoller::Input::State {
  int fd;
};

AnswerPoller::Input::Input(int fd) : state_(std::make_shared<State>(State{fd})) {}

AnswerPoller::Input::~Input() = default;

std::optional<std::string> AnswerPoller::Input::Read(std::chrono::milliseconds wait) {
  pollfd entry{.fd = state_->fd, .events = POLLIN, .revents = 0};
  if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return std::nullopt;
  char buffer[256];
  const ssize_t got = ::read(state_->fd, buffer, sizeof buffer);
  if (got < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(got));
}

}  // namespace brelmox::cli
