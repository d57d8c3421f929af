// SPDX-License-Identifier: MIT
#pragma once
// Reads the user's answer to the Ctrl-C question without stopping the update: each call
// looks whether a whole line has arrived on the input and returns at once.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace brelmox::cli {

class AnswerPoller {
 public:
  // `fd` is the input to read (standard input, or a pipe in tests); -1 is an input at its end.
  explicit AnswerPoller(int fd);
  ~AnswerPoller();
  AnswerPoller(const AnswerPoller&) = delete;
  AnswerPoller& operator=(const AnswerPoller&) = delete;

  // The next whole line without its end, "" at the end of the input, or nullopt when none
  // has arrived within `wait`.
  std::optional<std::string> Poll(std::chrono::milliseconds wait = {});

 private:
  // The input as this system reads it (answer_input_posix.cpp, answer_input_windows.cpp).
  class Input;
  std::unique_ptr<Input> input_;
  std::string pending_;
};

}  // namespace brelmox::cli
