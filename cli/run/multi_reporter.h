// SPDX-License-Identifier: MIT
#pragma once
// What `update` and `station` tell their user while they update several devices at once, in the
// same three forms as for one device: on a terminal one line per device (place, model, progress
// or the text that ended it), redrawn together; as plain lines prefixed with the device's place;
// or as one JSON object per event, each naming the device's path and place. At the end a
// summary. The redrawn lines fit the terminal's width (fewer columns, shorter bars and names cut
// short as it narrows); a terminal that does not honour escape sequences gets the plain lines.
// In the station's layout a device's line leaves the redrawn block once it has ended
// (it stays above it), and a tally of the run closes the block.
//
// Threads. Each device's update runs on a thread of its own and reports through the sink that
// For() gives it; every call takes the reporter's one lock, so lines never interleave. The
// terminal block is redrawn only by Redraw(), which the tool's main loop calls.

#include <chrono>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/devices/chosen_device.h"
#include "cli/run/device_update.h"
#include "cli/run/update_reporter.h"
#include "cli/text/json_lines.h"

namespace brelmox::cli {

class MultiReporter {
 public:
  using Form = UpdateReporter::Form;
  enum class Layout { kTogether, kStation };
  MultiReporter(const CliIo& io, bool json, Layout layout = Layout::kTogether);
  ~MultiReporter();
  MultiReporter(const MultiReporter&) = delete;
  MultiReporter& operator=(const MultiReporter&) = delete;

  void Image(const std::string& file, const std::string& modelName,
             const std::string& firmwareText);
  void Waiting(std::optional<double> seconds, int wanted);
  // A device left alone, and why ("the image does not fit it").
  void Skipped(const ChosenDevice& device, const std::string& reason);
  // A station's run begins: its id, and who runs it on which lot when they were given.
  void RunStart(const std::string& run, const std::optional<std::string>& operatorName,
                const std::optional<std::string>& lot);
  // A remark in plain words; on a terminal it goes above the device lines.
  void Note(const std::string& text);

  // One more device, with its line under the others; a station numbers it `unit` in the run (JSON
  // events then name it). Returns its index.
  std::size_t Add(ChosenDevice device, std::optional<int> unit);
  // The sink of the device at `index` (valid until the reporter goes away).
  UpdateEvents& For(std::size_t index);
  // The device's update has ended.
  void Ended(std::size_t index, const UpdateEnd& end, double seconds);
  // Terminal: redraws the device lines when something changed (at most ten times a second
  // unless `force`). Other forms: nothing.
  void Redraw(bool force = false);
  // Something else was written to the terminal (a question): the lines start afresh below it.
  void BlockBroken();
  // A line was typed on the terminal (a scanned label): its echo stands under the lines, and the
  // next redraw takes it off with them.
  void LineEchoed();
  // While `paused`, Redraw draws nothing unless forced: a question on the screen stays until it
  // is answered.
  void Pause(bool paused);
  // The table of outcomes (the summary event in JSON), after the last device ended.
  void Summary(int exitCode);
  // The devices that did not succeed, each as "LABEL (STATUS)", and how many devices there are.
  std::vector<std::string> Failures() const;
  std::size_t DeviceCount() const;

 private:
  class Sink;
  struct Row;

  void Print(std::size_t index, const std::string& text);     // plain form
  std::string Line(const Row& row, std::size_t width) const;  // terminal form
  std::string TallyLine() const;
  void PrintJson(std::size_t index, nlohmann::json object);
  // Terminal: takes the drawn lines off the screen, so that text can go where they were.
  void ClearBlock();

  const CliIo& io_;
  std::ostream& out_;
  const Form form_;
  const Layout layout_;
  mutable std::mutex mutex_;
  UpdateReporter general_;  // what concerns no one device
  std::vector<Row> rows_;
  std::vector<std::unique_ptr<Sink>> sinks_;
  std::size_t leftAlone_ = 0;
  std::size_t drawnLines_ = 0;  // the lines of the block on the screen now, from its top
  bool changed_ = false;
  bool paused_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

// Ends a run of several devices once the last has ended: the table of outcomes, then the exit
// code. Returns 0 when every device succeeded; otherwise throws CliError, 130 when Ctrl-C
// stopped them, else 5.
int EndOfRun(MultiReporter& reporter, bool interrupted);

}  // namespace brelmox::cli
