// SPDX-License-Identifier: MIT
#include "cli/multi_reporter.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "cli/json_lines.h"
#include "session/status_texts.h"

namespace brelmox::cli {

namespace {

// A device line never wraps on an 80-column terminal: wrapped lines would break the redraw.
constexpr std::size_t kLineWidth = 79;
// With a label of up to 8 characters and a product of up to 14, the line has used 53 columns after
// the bar and the percentage, which leaves 26 for the speed and the time left.
constexpr int kBarWidth = 16;

// A longer text comes back whole, so a long label shifts the columns after it instead of being
// cut.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

// What is known of one device. Its Sink and Ended fill the row under the reporter's lock, and Line
// and Summary read it. Once `end` is set, Line shows it in place of the progress and the state.
struct MultiReporter::Row {
  ChosenDevice device;
  std::optional<ProgressFigures> progress;
  std::string state = "waiting for the device";  // the last status or connection text
  std::optional<UpdateEnd> end;
  double seconds = 0;
  // No tenth has the value -1, so the first figures are printed even at 0 %.
  int lastPlainTenth = -1;
  std::chrono::steady_clock::time_point lastJsonProgress{};
};

// Hands one device's events to the reporter under its lock.
class MultiReporter::Sink final : public UpdateEvents {
 public:
  // The row is looked up by index at each event, so a sink stays right even if rows_ moves its
  // elements as it grows.
  Sink(MultiReporter& reporter, std::size_t index) : reporter_(reporter), index_(index) {}

  // On a terminal an event only changes the row and sets changed_, and a later Redraw shows it;
  // the JSON and plain forms print at once.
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
      reporter_.Print(index_, "Device " + device.manufacturer + ' ' + device.product + " (" +
                                  device.model + ") at " + device.path);
    }
  }

  void Disconnected() override {
    std::lock_guard lock(reporter_.mutex_);
    // This text does not begin with "Updating", so Line drops the bar and shows the word, although
    // the last progress figures stay in the row.
    reporter_.rows_[index_].state = "disconnect";
    reporter_.changed_ = true;
    if (reporter_.form_ == Form::kJson) {
      reporter_.PrintJson(index_, {{"event", "disconnect"}});
    } else if (reporter_.form_ == Form::kPlain) {
      reporter_.Print(index_, "Device disconnected.");
    }
  }

  void Status(const std::string& text) override {
    std::lock_guard lock(reporter_.mutex_);
    // The text also steers Line: one that begins with "Updating" brings up the bar once there are
    // figures, and another is shown as it stands.
    reporter_.rows_[index_].state = text;
    reporter_.changed_ = true;
    if (reporter_.form_ == Form::kJson) {
      reporter_.PrintJson(index_, {{"event", "status"}, {"text", text}});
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
      // The figures that reach the total skip the interval, so a reader of the events sees the
      // bytes complete.
      if (!complete && now - row.lastJsonProgress < kJsonInterval) return;
      row.lastJsonProgress = now;
      reporter_.PrintJson(index_, ProgressEvent(figures));
    } else if (reporter_.form_ == Form::kPlain) {
      // One line per tenth entered: 38.2 and 39.9 both give 3 and print once, 40.0 gives 4. The
      // test is for a different tenth, not a higher one, so progress that starts over is printed
      // again.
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

// Begin gives each device a row and a sink at the same index; For hands out the sink, Ended closes
// the row, and Summary reports on all rows. Events may come from several threads, so the methods
// called from outside take the lock, while Line, Print and PrintJson take none and rely on their
// caller holding it.
MultiReporter::MultiReporter(std::ostream& out, Form form)
    : out_(out), form_(form), general_(out, form) {}
// Defined here because destroying the rows and sinks needs Row and Sink as complete types.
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
  if (form_ == Form::kJson) {
    PrintJsonLine(out_, {{"event", "skip"},
                         {"path", device.path},
                         {"place", TextOrNull(device.place)},
                         {"model", device.model},
                         {"reason", reason}});
    return;
  }
  out_ << "Left alone: " << device.Label() << " (" << device.model << ", " << device.path
       << "): " << reason << '\n'
       << std::flush;
}

void MultiReporter::Note(const std::string& text) {
  std::lock_guard lock(mutex_);
  general_.Note(text);
  // The note now stands below the block, so moving up by the number of rows would overwrite the
  // wrong lines; the next drawing starts a new block instead.
  blockDrawn_ = false;
}

void MultiReporter::Begin(std::vector<ChosenDevice> devices) {
  std::lock_guard lock(mutex_);
  for (ChosenDevice& device : devices) {
    Row row;
    row.device = std::move(device);
    rows_.push_back(std::move(row));
    // The size before this push is the index of the row just added, which keeps rows_ and sinks_
    // in step.
    sinks_.push_back(std::make_unique<Sink>(*this, sinks_.size()));
  }
  changed_ = true;
}

UpdateEvents& MultiReporter::For(std::size_t index) {
  std::lock_guard lock(mutex_);
  // An index that Begin did not make throws std::out_of_range. Each sink is allocated on its own,
  // so the reference stays good when sinks_ grows.
  return *sinks_.at(index);
}

void MultiReporter::Ended(std::size_t index, const UpdateEnd& end, double seconds) {
  std::lock_guard lock(mutex_);
  Row& row = rows_.at(index);
  row.end = end;
  row.seconds = seconds;
  changed_ = true;
  if (form_ == Form::kJson) {
    // The seconds are rounded to a tenth: 42.37 becomes 423.7, then 424, and goes out as 42.4.
    PrintJson(index, {{"event", "end"},
                      {"result", end.success() ? "success" : "failure"},
                      {"status", end.status},
                      {"seconds", std::round(seconds * 10) / 10},
                      {"exitCode", static_cast<int>(end.code)}});
  } else if (form_ == Form::kPlain && !end.success()) {
    // A success prints nothing here in the plain form; its row carries the outcome to Summary.
    Print(index, end.message);
  }
}

std::string MultiReporter::Line(const Row& row) const {
  std::string line = Padded(row.device.Label(), 8) + "  " + Padded(row.device.product, 14) + "  ";
  if (row.end) {
    // Padded to the longest ending, so the times of the finished rows stand in one column.
    line +=
        Padded(row.end->status, status_text::kUpdated.size()) + "  " + FormatDuration(row.seconds);
  } else if (row.progress && row.state.starts_with("Updating")) {
    const ProgressFigures& f = *row.progress;
    // 62.5 % fills 0.625 * 16 = 10 cells. The clamp keeps figures outside 0 to 100 from making
    // either count below negative, which as a size_t would ask for a huge string.
    const int filled = std::clamp(static_cast<int>(f.percent / 100.0 * kBarWidth), 0, kBarWidth);
    char percent[16];
    std::snprintf(percent, sizeof percent, "%5.1f%%", f.percent);
    line += "[" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " + percent + "  " +
            FormatSpeed(f.bytesPerSecond) + "  " + FormatDuration(f.secondsLeft) + " left";
  } else {
    line += row.state;
  }
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  return line;
}

void MultiReporter::Redraw(bool force) {
  std::lock_guard lock(mutex_);
  if (form_ != Form::kTerminal || rows_.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  // A change held back by the interval leaves changed_ set, so a later call still draws it;
  // `force` passes both tests.
  if (!force && (!changed_ || now - lastDraw_ < kTerminalRedraw)) return;
  // The whole block in one write: up to its first line, then each line over the old one.
  std::string block;
  // ESC [ n A moves the cursor up n lines. Each row ends with a line break, so the cursor rests
  // just below the block and n is the number of rows. ESC [ K then clears what is left of a longer
  // old line.
  if (blockDrawn_) block = "\x1b[" + std::to_string(rows_.size()) + "A";
  for (const Row& row : rows_) block += "\r" + Line(row) + "\x1b[K\n";
  out_ << block << std::flush;
  blockDrawn_ = true;
  changed_ = false;
  lastDraw_ = now;
}

// For output that came between two drawings: the next block starts afresh below it, and changed_
// makes that happen even when no device has news.
void MultiReporter::BlockBroken() {
  std::lock_guard lock(mutex_);
  blockDrawn_ = false;
  changed_ = true;
}

void MultiReporter::Summary(int exitCode) {
  std::lock_guard lock(mutex_);
  std::size_t succeeded = 0;
  // A row that never got an end counts as not updated, here and in the results below.
  for (const Row& row : rows_) succeeded += row.end && row.end->success() ? 1 : 0;
  if (form_ == Form::kJson) {
    nlohmann::json devices = nlohmann::json::array();
    for (const Row& row : rows_) {
      devices.push_back({{"path", row.device.path},
                         {"place", TextOrNull(row.device.place)},
                         {"result", row.end && row.end->success() ? "success" : "failure"},
                         {"status", row.end ? row.end->status : ""},
                         {"seconds", std::round(row.seconds * 10) / 10}});
    }
    PrintJsonLine(out_, {{"event", "summary"},
                         {"devices", devices},
                         {"succeeded", succeeded},
                         {"exitCode", exitCode}});
    return;
  }
  // The widths start at the lengths of the headings "Device", "Path" and "Outcome", so no column
  // is narrower than its heading.
  std::size_t labelWidth = 6;
  std::size_t pathWidth = 4;
  std::size_t statusWidth = 7;
  for (const Row& row : rows_) {
    labelWidth = std::max(labelWidth, row.device.Label().size());
    pathWidth = std::max(pathWidth, row.device.path.size());
    statusWidth = std::max(statusWidth, row.end ? row.end->status.size() : 0);
  }
  std::ostringstream table;
  table << '\n'
        << succeeded << " of " << rows_.size() << " devices updated\n"
        << "  " << Padded("Device", labelWidth) << "  " << Padded("Path", pathWidth) << "  "
        << Padded("Outcome", statusWidth) << "  Time\n";
  for (const Row& row : rows_) {
    table << "  " << Padded(row.device.Label(), labelWidth) << "  "
          << Padded(row.device.path, pathWidth) << "  "
          << Padded(row.end ? row.end->status : "", statusWidth) << "  "
          << FormatDuration(row.seconds) << '\n';
  }
  out_ << table.str() << std::flush;
}

void MultiReporter::Print(std::size_t index, const std::string& text) {
  out_ << '[' << rows_.at(index).device.Label() << "] " << text << '\n' << std::flush;
}

// Takes the event by value and adds the device's path and place to it, so that callers give only
// what is particular to the event.
void MultiReporter::PrintJson(std::size_t index, nlohmann::json object) {
  const ChosenDevice& device = rows_.at(index).device;
  object["path"] = device.path;
  object["place"] = TextOrNull(device.place);
  PrintJsonLine(out_, object);
}

}  // namespace brelmox::cli
