// SPDX-License-Identifier: MIT
#pragma once
// The system's side of AnswerPoller: what has arrived on the input, waiting a little at most.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "cli/system/answer_poller.h"

namespace brelmox::cli {

class AnswerPoller::Input {
 public:
  explicit Input(int fd);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  // Bytes that arrived within `wait` (nullopt: none), or "" at the end of the input.
  std::optional<std::string> Read(std::chrono::milliseconds wait);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace brelmox::cli
