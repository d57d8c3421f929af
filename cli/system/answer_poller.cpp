// SPDX-License-Identifier: MIT
#include "cli/system/answer_poller.h"

#include <utility>

#include "cli/system/answer_input.h"

namespace brelmox::cli {

AnswerPoller::AnswerPoller(int fd) : input_(fd < 0 ? nullptr : std::make_unique<Input>(fd)) {}

AnswerPoller::~AnswerPoller() = default;

std::optional<std::string> AnswerPoller::Poll(std::chrono::milliseconds wait) {
  if (input_ == nullptr) return std::string();
  for (;;) {
    if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows line end
      return line;
    }
    std::optional<std::string> got = input_->Read(wait);
    if (!got) return std::nullopt;
    if (got->empty()) return std::exchange(pending_, {});
    pending_ += *got;
  }
}

}  // namespace brelmox::cli
