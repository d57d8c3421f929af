// SPDX-License-Identifier: MIT
#include "cli/run/update_reporter.h"

#include <cmath>
#include <ostream>

#include "cli/text/json_codes.h"
#include "cli/text/json_lines.h"
#include "cli/text/terminal_text.h"
#include "session/status_texts.h"

namespace brelmox::cli {

// Writes one update's events to the output as JSON objects, plain lines or a terminal bar redrawn
// in place, as form_ selects. Each method handles JSON first or switches on the form. The bar
// leaves its line without a newline, which progressLineOpen_ records, so later text calls
// EndProgressLine before it writes. Progress limits its own output, so callers may report as often
// as they like.
nlohmann::json OptionalNumber(std::optional<double> value) {
  // Scaling by ten around the rounding keeps one decimal: 12.34 becomes 123.4, then 123, then
  // 12.3.
  return value ? nlohmann::json(std::round(*value * 10) / 10) : nlohmann::json(nullptr);
}

nlohmann::json ProgressEvent(const ProgressFigures& figures) {
  return {{"event", "progress"},
          {"percent", std::round(figures.percent * 10) / 10},
          {"bytes", figures.bytesDone},
          {"totalBytes", figures.bytesTotal},
          {"bytesPerSecond", OptionalNumber(figures.bytesPerSecond)},
          {"secondsLeft", OptionalNumber(figures.secondsLeft)}};
}

// Clearing the flag makes a second call harmless: it adds no blank line.
void UpdateReporter::EndProgressLine() {
  if (progressLineOpen_) out_ << '\n';
  progressLineOpen_ = false;
}

void UpdateReporter::Image(const std::string& file, const std::string& modelName,
                           const std::string& firmwareText) {
  if (form_ == Form::kJson) {
    PrintJsonLine(out_, {{"event", "image"},
                         {"file", file},
                         {"modelName", modelName},
                         {"firmwareText", firmwareText}});
    return;
  }
  out_ << "Image " << TerminalText(file) << " for "
       << (modelName.empty() ? "(no model name)" : TerminalText(modelName)) << '\n'
       << std::flush;
}

// Unlike the later events, this one does not close an open progress line, so it belongs before the
// first Progress call; the same holds for Image.
void UpdateReporter::Waiting(std::optional<double> seconds) {
  if (form_ == Form::kJson) {
    PrintJsonLine(out_, {{"event", "waiting"}, {"seconds", OptionalNumber(seconds)}});
    return;
  }
  out_ << "Waiting for the device";
  if (seconds) out_ << " (at most " << *seconds << " s)";
  out_ << "... (connect it by USB in its update mode)\n" << std::flush;
}

void UpdateReporter::Connected(const ConnectedDevice& device) {
  if (form_ == Form::kJson) {
    PrintJsonLine(out_, {{"event", "connect"},
                         {"path", device.path},
                         {"manufacturer", device.manufacturer},
                         {"product", device.product},
                         {"model", device.model}});
    return;
  }
  EndProgressLine();
  // Only the text forms pass the device's strings through TerminalText; the JSON event above
  // carries them as they came.
  out_ << "Device " << TerminalText(device.manufacturer) << ' ' << TerminalText(device.product)
       << " (" << device.model << ") at " << TerminalText(device.path) << '\n'
       << std::flush;
}

void UpdateReporter::Disconnected() {
  if (form_ == Form::kJson) {
    PrintJsonLine(out_, {{"event", "disconnect"}});
    return;
  }
  EndProgressLine();
  out_ << "Device disconnected.\n" << std::flush;
}

void UpdateReporter::Status(TransferStatus status) {
  const std::string_view text = status_text::For(status);
  if (form_ == Form::kJson) {
    PrintJsonLine(out_, {{"event", "status"}, {"text", text}, {"code", StatusCode(status)}});
    return;
  }
  EndProgressLine();
  out_ << text << '\n' << std::flush;
}

void UpdateReporter::Progress(const ProgressFigures& figures) {
  const auto now = std::chrono::steady_clock::now();
  // A finished transfer skips the time limits below, so the last figures are not lost to them.
  // Zero of zero bytes counts as finished too.
  const bool complete = figures.bytesDone == figures.bytesTotal;
  switch (form_) {
    case Form::kJson:
      if (!complete && now - lastProgress_ < kJsonInterval) return;
      PrintJsonLine(out_, ProgressEvent(figures));
      break;
    case Form::kTerminal: {
      // While paused even the finished figures are dropped, since drawing would overwrite the
      // question.
      if (paused_ || (!complete && now - lastProgress_ < kTerminalRedraw)) return;
      // Where escape sequences are not honoured, spaces to the end of the line take off what a
      // longer line left.
      const std::size_t width = DrawableColumns(io_);
      const std::string line = FittedProgressLine(figures, width);
      // The carriage return goes back to the start of the line, so each bar replaces the one
      // before.
      out_ << '\r' << (io_.outHonoursVt ? line + "\x1b[K" : FitToColumns(line, width))
           << std::flush;
      progressLineOpen_ = true;
      break;
    }
    case Form::kPlain: {
      // A line at every tenth of the way, so that a log shows the update moving.
      const int tenth = static_cast<int>(figures.percent / 10);
      // At 37.5 percent the tenth is 3, so 39.9 prints nothing and 40 prints the next line. The
      // starting value of -1 lets the first report through, even at 0 percent.
      if (tenth == lastPlainTenth_) return;
      lastPlainTenth_ = tenth;
      out_ << ProgressPlainLine(figures) << '\n' << std::flush;
      break;
    }
  }
  // Reached only after something was written; the early returns keep the old time, so skipped
  // reports do not push the next one back.
  lastProgress_ = now;
}

void UpdateReporter::Note(const std::string& text) {
  if (form_ == Form::kJson) {
    PrintJsonLine(out_, {{"event", "note"}, {"text", text}});
    return;
  }
  EndProgressLine();
  out_ << text << '\n' << std::flush;
}

void UpdateReporter::Pause(bool paused) {
  // A repeated call must not get past this check: another Pause(false) would mark a drawn bar's
  // line as closed, and the next text would run on behind the bar.
  if (form_ != Form::kTerminal || paused == paused_) return;
  paused_ = paused;
  // The answer ended the question's line; a second Ctrl-C did not.
  progressLineOpen_ = paused;
}

void UpdateReporter::Finished(const UpdateEnd& end) {
  if (form_ == Form::kJson) {
    PrintJsonLine(out_, {{"event", "end"},
                         {"result", end.success() ? "success" : "failure"},
                         {"status", end.status},
                         {"code", end.Code()},
                         {"exitCode", static_cast<int>(end.code)}});
    return;
  }
  // The text forms print nothing from `end` here; they only close the bar's line, so that whatever
  // follows starts on a new one.
  EndProgressLine();
  out_ << std::flush;
}

}  // namespace brelmox::cli
