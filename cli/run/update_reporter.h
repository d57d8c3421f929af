// SPDX-License-Identifier: MIT
#pragma once
// What `update` tells its user, in one of three forms: on a terminal with a progress bar
// redrawn in place (as wide as the terminal, never wider), as plain lines for logs and pipes, or
// as one JSON object per event.

#include <chrono>
#include <iosfwd>
#include <string>

#include "cli/run/update_end.h"
#include "cli/system/cli_io.h"
#include "cli/text/json_lines.h"
#include "cli/text/progress_format.h"

namespace brelmox::cli {

// Progress is shown a few times a second, however fast the packets move: the terminal redraws
// at most this often, and JSON progress events come at most this often.
inline constexpr std::chrono::milliseconds kTerminalRedraw{100};
inline constexpr std::chrono::milliseconds kJsonInterval{250};

struct ConnectedDevice {
  std::string path;
  std::string manufacturer;
  std::string product;
  std::string model;  // what the tool calls it
};

// A number rounded to a tenth, or null.
nlohmann::json OptionalNumber(std::optional<double> value);
// The `progress` event of --json.
nlohmann::json ProgressEvent(const ProgressFigures& figures);

// What a running update tells about itself.
class UpdateEvents {
 public:
  virtual ~UpdateEvents() = default;
  virtual void Connected(const ConnectedDevice& device) = 0;
  virtual void Disconnected() = 0;
  // A status the update's status line shows ("Updating....", "Err-1", "RESET DEVICE", ...).
  virtual void Status(TransferStatus status) = 0;
  virtual void Progress(const ProgressFigures& figures) = 0;
};

class UpdateReporter final : public UpdateEvents {
 public:
  enum class Form { kTerminal, kPlain, kJson };
  // JSON when asked for, else the terminal form when the output is a terminal, else plain.
  UpdateReporter(const CliIo& io, bool json) : UpdateReporter(io, FormFor(json, io)) {}
  UpdateReporter(const CliIo& io, Form form) : io_(io), out_(io.out), form_(form) {}
  static Form FormFor(bool json, const CliIo& io) {
    if (json) return Form::kJson;
    return io.outIsTerminal ? Form::kTerminal : Form::kPlain;
  }

  void Image(const std::string& file, const std::string& modelName,
             const std::string& firmwareText);
  void Waiting(std::optional<double> seconds);
  void Connected(const ConnectedDevice& device) override;
  void Disconnected() override;
  void Status(TransferStatus status) override;
  void Progress(const ProgressFigures& figures) override;
  // A remark in plain words (a warning, the answer to Ctrl-C).
  void Note(const std::string& text);
  // The end of the run, with the status text that ended it and the exit code.
  void Finished(const UpdateEnd& end);
  // While `paused` the progress line is not redrawn: a question on the screen stays until it is
  // answered. The question leaves its line open; the next text starts below it.
  void Pause(bool paused);

 private:
  void EndProgressLine();

  const CliIo& io_;
  std::ostream& out_;
  Form form_;
  bool paused_ = false;
  bool progressLineOpen_ = false;
  std::chrono::steady_clock::time_point lastProgress_{};
  int lastPlainTenth_ = -1;
};

}  // namespace brelmox::cli
