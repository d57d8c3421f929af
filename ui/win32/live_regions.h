// SPDX-License-Identifier: MIT
#pragma once
// Static controls that screen readers are told of when their text changes, though they never
// have the focus: UI Automation live regions. Each is annotated with the LiveSetting property
// "polite" through the accessibility property service, and after each change that is news (as
// the session's words decide it) EVENT_OBJECT_LIVEREGIONCHANGED is raised for it; a reader then
// reads the control's new text when it has finished what it is saying.

#include <windows.h>

#include <span>
#include <string_view>

struct IAccPropServices;

namespace brelmox::win32 {

class LiveRegions {
 public:
  // Annotates the controls `controlIds` of `dialog` through the system's property service, or
  // through `services` where given (tests). Without the service (COM not to be had) the
  // controls stay plain, and the events are still raised.
  LiveRegions(HWND dialog, std::span<const int> controlIds, IAccPropServices* services = nullptr);
  // Takes the annotations off again; before the dialog's window goes.
  ~LiveRegions();
  LiveRegions(const LiveRegions&) = delete;
  LiveRegions& operator=(const LiveRegions&) = delete;

  // How many controls were annotated.
  int Annotated() const { return annotated_; }

  // Replaces the text of a control; for a live region, tells readers when the change is news.
  void SetText(int controlId, std::string_view text, bool news) const;

 private:
  bool IsLive(int controlId) const;

  HWND dialog_;
  std::span<const int> controlIds_;
  IAccPropServices* services_ = nullptr;  // one reference held
  bool comStarted_ = false;
  int annotated_ = 0;
};

}  // namespace brelmox::win32
