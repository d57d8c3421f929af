// SPDX-License-Identifier: MIT
// Windows has no poll() for a console or a pipe, so a reader thread reads the input as it comes
// and Read takes what it has gathered. The thread may block in ReadFile for the life of the
// process (nobody may type); it owns a copy of the handle and shares its state, so it can
// outlive the poller and is left to end with the process.

#include <io.h>
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "cli/system/answer_input.h"

namespace brelmox::cli {

struct AnswerPoller::Input::State {
  explicit State(int fd) : fd(fd) {}
  const int fd;
  bool started = false;
  std::mutex mutex;
  std::condition_variable arrived;
  std::string bytes;
  bool ended = false;
};

namespace {

// Reads until the input ends, handing what arrives to `state`.
template <typename State>
void ReadUntilEnd(const std::shared_ptr<State>& state, HANDLE input) {
  // A console has no end: Ctrl-C ends a pending read with nothing, and so does Ctrl-Z.
  DWORD mode = 0;
  const bool console = GetConsoleMode(input, &mode) != FALSE;
  char buffer[256];
  for (;;) {
    DWORD got = 0;
    const bool read = ReadFile(input, buffer, sizeof buffer, &got, nullptr) != FALSE;
    if (got == 0 && (!console || (!read && GetLastError() != ERROR_OPERATION_ABORTED))) break;
    std::lock_guard lock(state->mutex);
    state->bytes.append(buffer, got);
    state->arrived.notify_all();
  }
  CloseHandle(input);
  std::lock_guard lock(state->mutex);
  state->ended = true;
  state->arrived.notify_all();
}

}  // namespace

AnswerPoller::Input::Input(int fd) : state_(std::make_shared<State>(fd)) {}

AnswerPoller::Input::~Input() = default;

std::optional<std::string> AnswerPoller::Input::Read(std::chrono::milliseconds wait) {
  std::unique_lock lock(state_->mutex);
  if (!state_->started) {
    state_->started = true;
    const auto original = reinterpret_cast<HANDLE>(_get_osfhandle(state_->fd));
    HANDLE own = nullptr;
    if (original == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      state_->ended = true;
    } else {
      std::thread([state = state_, own] { ReadUntilEnd(state, own); }).detach();
    }
  }
  state_->arrived.wait_for(lock, wait, [this] { return !state_->bytes.empty() || state_->ended; });
  if (!state_->bytes.empty()) return std::exchange(state_->bytes, {});
  if (state_->ended) return std::string();
  return std::nullopt;
}

}  // namespace brelmox::cli
