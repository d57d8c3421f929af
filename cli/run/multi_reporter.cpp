// SPDX-License-Identifier: MIT
#include "cli/run/multi_reporter.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "cli/text/cli_error.h"
#include "cli/text/json_codes.h"
#include "cli/text/json_lines.h"
#include "cli/text/terminal_text.h"
#include "session/status_texts.h"

namespace brelmox::cli {

namespace {

constexpr int kWidestBar = 16;
constexpr int kNarrowestBar = 6;
// The widest device name in a line; a longer one is cut with an ellipsis.
constexpr std::size_t kLabelWidth = 12;
// Below this width a line leaves out the device's product string.
constexpr std::size_t kProductColumnFrom = 64;

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A terminal that cannot move the cursor back up to redraw gets plain lines.
MultiReporter::Form FormOf(bool json, const CliIo& io) {
  const UpdateReporter::Form form = UpdateReporter::FormFor(json, io);
  return form == UpdateReporter::Form::kTerminal && !io.outHonoursVt ? UpdateReporter::Form::kPlain
                                                                     : form;
}

}  // namespace

struct MultiReporter::Row {
  ChosenDevice device;
  std::optional<int> unit;
  std::optional<ProgressFigures> progress;
  std::string state = "waiting for the device";  // the last status or connection text
  std::optional<UpdateEnd> end;
  double seconds = 0;
  int lastPlainTenth = -1;
  std::chrono::steady_clock::time_point lastJsonProgress{};
  bool printed = false;  // station layout: its final line stands above the block
};

// Hands one device's events to the reporter under its lock.
class MultiReporter::Sink final : public UpdateEvents {
 public:
  Sink(MultiReporter& reporter, std::size_t index) : reporter_(reporter), index_(index) {}

  void Connected(const ConnectedDevice& device) override {
    std::lock_guard lock(reporter_.mutex_);
    Row& row = reporter_.rows_[index_];
    row.state = "connected";
    reporter_.changed_ = true;
    if (reporter_.form_ == Form::kJson) {
      reporter_.PrintJson(index_, {{"event", "connect"},
                                   {"manufacturer", device.manufacturer},
                                   {"product", device.product},
                                   {"model", device.model}});
    } else if (reporter_.form_ == Form::kPlain) {
      reporter_.Print(index_, "Device " + TerminalText(device.manufacturer) + ' ' +
                                  TerminalText(device.product) + " (" + device.model + ") at " +
                                  TerminalText(device.path));
    }
  }

  void Disconnected() override {
    std::lock_guard lock(reporter_.mutex_);
    reporter_.rows_[index_].state = "disconnect";
    reporter_.changed_ = true;
    if (reporter_.form_ == Form::kJson) {
      reporter_.PrintJson(index_, {{"event", "disconnect"}});
    } else if (reporter_.form_ == Form::kPlain) {
      reporter_.Print(index_, "Device disconnected.");
    }
  }

  void Status(TransferStatus status) override {
    const std::string text(status_text::For(status));
    std::lock_guard lock(reporter_.mutex_);
    reporter_.rows_[index_].state = text;
    reporter_.changed_ = true;
    if (reporter_.form_ == Form::kJson) {
      reporter_.PrintJson(index_,
                          {{"event", "status"}, {"text", text}, {"code", StatusCode(status)}});
    } else if (reporter_.form_ == Form::kPlain) {
      reporter_.Print(index_, text);
    }
  }

  void Progress(const ProgressFigures& figures) override {
    std::lock_guard lock(reporter_.mutex_);
    Row& row = reporter_.rows_[index_];
    row.progress = figures;
    reporter_.changed_ = true;
    const auto now = std::chrono::steady_clock::now();
    const bool complete = figures.bytesDone == figures.bytesTotal;
    if (reporter_.form_ == Form::kJson) {
      if (!complete && now - row.lastJsonProgress < kJsonInterval) return;
      row.lastJsonProgress = now;
      reporter_.PrintJson(index_, ProgressEvent(figures));
    } else if (reporter_.form_ == Form::kPlain) {
      const int tenth = static_cast<int>(figures.percent / 10);
      if (tenth == row.lastPlainTenth) return;
      row.lastPlainTenth = tenth;
      reporter_.Print(index_, ProgressPlainLine(figures));
    }
  }

 private:
  MultiReporter& reporter_;
  const std::size_t index_;
};

MultiReporter::MultiReporter(const CliIo& io, bool json, Layout layout)
    : io_(io), out_(io.out), form_(FormOf(json, io)), layout_(layout), general_(io, form_) {}
MultiReporter::~MultiReporter() = default;

void MultiReporter::Image(const std::string& file, const std::string& modelName,
                          const std::string& firmwareText) {
  std::lock_guard lock(mutex_);
  general_.Image(file, modelName, firmwareText);
}

void MultiReporter::Waiting(std::optional<double> seconds, int wanted) {
  std::lock_guard lock(mutex_);
  if (form_ == Form::kJson) {
    PrintJsonLine(
        out_, {{"event", "waiting"}, {"seconds", OptionalNumber(seconds)}, {"devices", wanted}});
    return;
  }
  out_ << "Waiting for " << wanted << (wanted == 1 ? " device" : " devices")
       << " that the image fits";
  if (seconds) out_ << " (at most " << *seconds << " s)";
  out_ << "... (connect them by USB in their update mode)\n" << std::flush;
}

void MultiReporter::Skipped(const ChosenDevice& device, const std::string& reason) {
  std::lock_guard lock(mutex_);
  ++leftAlone_;
  changed_ = true;
  if (form_ == Form::kJson) {
    nlohmann::json skip = {{"event", "skip"},
                           {"path", device.path},
                           {"place", TextOrNull(device.place)},
                           {"model", device.model},
                           {"reason", reason}};
    if (!device.slot.empty()) skip["slot"] = device.slot;
    PrintJsonLine(out_, skip);
    return;
  }
  ClearBlock();
  out_ << "Left alone: " << TerminalText(device.Label()) << " (" << device.model << ", "
       << TerminalText(device.path) << "): " << reason << '\n'
       << std::flush;
}

void MultiReporter::RunStart(const std::string& run, const std::optional<std::string>& operatorName,
                             const std::optional<std::string>& lot) {
  std::lock_guard lock(mutex_);
  if (form_ == Form::kJson) {
    PrintJsonLine(out_, {{"event", "run"},
                         {"run", run},
                         {"operator", operatorName ? nlohmann::json(*operatorName) : nullptr},
                         {"lot", lot ? nlohmann::json(*lot) : nullptr}});
    return;
  }
  ClearBlock();
  out_ << "Run " << run;
  if (operatorName) out_ << ", operator " << TerminalText(*operatorName);
  if (lot) out_ << ", lot " << TerminalText(*lot);
  out_ << '\n' << std::flush;
}

void MultiReporter::Note(const std::string& text) {
  std::lock_guard lock(mutex_);
  ClearBlock();
  general_.Note(text);
}

std::size_t MultiReporter::Add(ChosenDevice device, std::optional<int> unit) {
  std::lock_guard lock(mutex_);
  Row row;
  row.device = std::move(device);
  row.unit = unit;
  rows_.push_back(std::move(row));
  sinks_.push_back(std::make_unique<Sink>(*this, sinks_.size()));
  changed_ = true;
  return rows_.size() - 1;
}

UpdateEvents& MultiReporter::For(std::size_t index) {
  std::lock_guard lock(mutex_);
  return *sinks_.at(index);
}

void MultiReporter::Ended(std::size_t index, const UpdateEnd& end, double seconds) {
  std::lock_guard lock(mutex_);
  Row& row = rows_.at(index);
  row.end = end;
  row.seconds = seconds;
  changed_ = true;
  if (form_ == Form::kJson) {
    PrintJson(index, {{"event", "end"},
                      {"result", end.success() ? "success" : "failure"},
                      {"status", end.status},
                      {"code", end.Code()},
                      {"seconds", std::round(seconds * 10) / 10},
                      {"exitCode", static_cast<int>(end.code)}});
  } else if (form_ == Form::kPlain && !end.success()) {
    Print(index, end.message);
  }
}

std::string MultiReporter::Line(const Row& row, std::size_t width) const {
  // One name column for every row, as wide as the longest name within its bounds.
  std::size_t labelWidth = 8;
  for (const Row& other : rows_) {
    labelWidth = std::max(labelWidth, Columns(TerminalText(other.device.Label())));
  }
  std::string line =
      FitToColumns(TerminalText(row.device.Label()), std::min(labelWidth, kLabelWidth));
  if (width >= kProductColumnFrom) {
    line += "  " + FitToColumns(TerminalText(row.device.product), 14);
  }
  line += "  ";
  if (row.end) {
    // Padded to the longest ending, so the times of the finished rows stand in one column.
    line +=
        Padded(row.end->status, status_text::kUpdated.size()) + "  " + FormatElapsed(row.seconds);
  } else if (row.progress && row.state.starts_with("Updating")) {
    const ProgressFigures& f = *row.progress;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%5.1f%%", f.percent);
    const std::string left = "  " + FormatDuration(f.secondsLeft) + " left";
    const std::string withSpeed = percent + ("  " + FormatSpeed(f.bytesPerSecond)) + left;
    // The speed goes before the bar would be narrower than its narrowest.
    const std::size_t used = Columns(line) + 3;
    const bool speedFits = used + withSpeed.size() + kNarrowestBar <= width;
    const std::string detail = speedFits ? withSpeed : percent + left;
    const int room = static_cast<int>(width) - static_cast<int>(used + detail.size());
    line += ProgressBar(f.percent, std::clamp(room, kNarrowestBar, kWidestBar)) + " " + detail;
  } else {
    line += row.state;
  }
  return CutToColumns(line, width);
}

std::string MultiReporter::TallyLine() const {
  std::size_t updated = 0;
  std::size_t failed = 0;
  for (const Row& row : rows_) {
    if (row.end) ++(row.end->success() ? updated : failed);
  }
  return "Updated " + std::to_string(updated) + ", failed " + std::to_string(failed) +
         ", left alone " + std::to_string(leftAlone_) + ", running " +
         std::to_string(rows_.size() - updated - failed);
}

void MultiReporter::Redraw(bool force) {
  std::lock_guard lock(mutex_);
  if (form_ != Form::kTerminal || (paused_ && !force)) return;
  if (layout_ == Layout::kTogether && rows_.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && (!changed_ || now - lastDraw_ < kTerminalRedraw)) return;
  // The whole block in one write: up to its first line, then each line over the old one, and
  // off with what is left of a longer block.
  const std::size_t width = DrawableColumns(io_);
  std::string block;
  if (drawnLines_ > 0) block = "\x1b[" + std::to_string(drawnLines_) + "A";
  std::size_t lines = 0;
  if (layout_ == Layout::kStation) {
    for (Row& row : rows_) {
      if (!row.end || row.printed) continue;
      row.printed = true;
      block += "\r" + Line(row, width) + "\x1b[K\n";
    }
  }
  for (const Row& row : rows_) {
    if (layout_ == Layout::kStation && row.printed) continue;
    block += "\r" + Line(row, width) + "\x1b[K\n";
    ++lines;
  }
  if (layout_ == Layout::kStation) {
    block += "\r" + CutToColumns(TallyLine(), width) + "\x1b[K\n";
    ++lines;
  }
  out_ << block << "\x1b[J" << std::flush;
  drawnLines_ = lines;
  changed_ = false;
  lastDraw_ = now;
}

void MultiReporter::ClearBlock() {
  if (form_ != Form::kTerminal || drawnLines_ == 0) return;
  out_ << "\x1b[" << drawnLines_ << "A\r\x1b[J" << std::flush;
  drawnLines_ = 0;
  changed_ = true;
}

void MultiReporter::Pause(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

void MultiReporter::LineEchoed() {
  std::lock_guard lock(mutex_);
  if (form_ == Form::kTerminal && drawnLines_ > 0) ++drawnLines_;
}

void MultiReporter::BlockBroken() {
  std::lock_guard lock(mutex_);
  drawnLines_ = 0;
  changed_ = true;
}

void MultiReporter::Summary(int exitCode) {
  std::lock_guard lock(mutex_);
  std::size_t succeeded = 0;
  for (const Row& row : rows_) succeeded += row.end && row.end->success() ? 1 : 0;
  if (form_ == Form::kJson) {
    nlohmann::json devices = nlohmann::json::array();
    for (const Row& row : rows_) {
      devices.push_back({{"path", row.device.path},
                         {"place", TextOrNull(row.device.place)},
                         {"result", row.end && row.end->success() ? "success" : "failure"},
                         {"status", row.end ? row.end->status : ""},
                         {"code", row.end ? row.end->Code() : "unknown"},
                         {"seconds", std::round(row.seconds * 10) / 10}});
    }
    PrintJsonLine(out_, {{"event", "summary"},
                         {"devices", devices},
                         {"succeeded", succeeded},
                         {"leftAlone", leftAlone_},
                         {"exitCode", exitCode}});
    return;
  }
  const std::string leftAlone =
      leftAlone_ > 0 ? ", " + std::to_string(leftAlone_) + " left alone" : "";
  if (rows_.empty()) {
    // A run stopped before any device was taken has no table to show.
    out_ << "\nNo device was updated" << leftAlone << '\n' << std::flush;
    return;
  }
  std::size_t labelWidth = 6;
  std::size_t pathWidth = 4;
  std::size_t statusWidth = 7;
  std::size_t timeWidth = 4;
  for (const Row& row : rows_) {
    labelWidth = std::max(labelWidth, Columns(TerminalText(row.device.Label())));
    pathWidth = std::max(pathWidth, Columns(TerminalText(row.device.path)));
    statusWidth = std::max(statusWidth, row.end ? row.end->status.size() : 0);
    timeWidth = std::max(timeWidth, FormatElapsed(row.seconds).size());
  }
  // On a terminal the table fits its width: the path goes first (each device's line above
  // named its place), then the outcome is cut.
  bool showPath = true;
  if (io_.outIsTerminal) {
    const std::size_t width = DrawableColumns(io_);
    const auto tableWidth = [&] {
      return 2 + labelWidth + (showPath ? 2 + pathWidth : 0) + 2 + statusWidth + 2 + timeWidth;
    };
    if (tableWidth() > width) showPath = false;
    if (tableWidth() > width) {
      const std::size_t rest = tableWidth() - statusWidth;
      statusWidth = rest + 7 <= width ? width - rest : 7;
    }
  }
  const auto column = [&](std::string_view text, std::size_t columns) {
    return FitToColumns(text, columns) + "  ";
  };
  std::ostringstream table;
  table << '\n'
        << succeeded << " of " << rows_.size() << " devices updated" << leftAlone << '\n'
        << "  " << column("Device", labelWidth) << (showPath ? column("Path", pathWidth) : "")
        << column("Outcome", statusWidth) << "Time\n";
  for (const Row& row : rows_) {
    table << "  " << column(TerminalText(row.device.Label()), labelWidth)
          << (showPath ? column(TerminalText(row.device.path), pathWidth) : "")
          << column(row.end ? row.end->status : "", statusWidth) << FormatElapsed(row.seconds)
          << '\n';
  }
  out_ << table.str() << std::flush;
}

std::vector<std::string> MultiReporter::Failures() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> failures;
  for (const Row& row : rows_) {
    if (row.end && row.end->success()) continue;
    failures.push_back(row.device.Label() + " (" + (row.end ? row.end->status : "") + ")");
  }
  return failures;
}

std::size_t MultiReporter::DeviceCount() const {
  std::lock_guard lock(mutex_);
  return rows_.size();
}

int EndOfRun(MultiReporter& reporter, bool interrupted) {
  const std::vector<std::string> failures = reporter.Failures();
  const int code = interrupted        ? kExitInterrupted
                   : failures.empty() ? kExitSuccess
                                      : kExitUpdateFailed;
  reporter.Summary(code);
  if (interrupted) {
    throw CliError(kExitInterrupted,
                   "update stopped; the links are closed. A device that did not finish holds an "
                   "incomplete image: update it again before using it");
  }
  if (!failures.empty()) {
    std::string names;
    for (const std::string& failure : failures) names += (names.empty() ? "" : ", ") + failure;
    throw CliError(kExitUpdateFailed, std::to_string(failures.size()) + " of " +
                                          std::to_string(reporter.DeviceCount()) +
                                          " devices failed: " + names);
  }
  return kExitSuccess;
}

void MultiReporter::Print(std::size_t index, const std::string& text) {
  out_ << '[' << TerminalText(rows_.at(index).device.Label()) << "] "
       << TerminalText(text, Newlines::kKeep) << '\n'
       << std::flush;
}

void MultiReporter::PrintJson(std::size_t index, nlohmann::json object) {
  const Row& row = rows_.at(index);
  object["path"] = row.device.path;
  object["place"] = TextOrNull(row.device.place);
  if (!row.device.slot.empty()) object["slot"] = row.device.slot;
  if (row.unit) object["unit"] = *row.unit;
  PrintJsonLine(out_, object);
}

}  // namespace brelmox::cli
