// SPDX-License-Identifier: MIT
#pragma once
// The session's events on the page (session/window_words.h): the same words as the dialogs'
// window, each item addressed by the id of the page's element that shows it.

#include <string>
#include <string_view>

#include "session/window_words.h"
#include "session/worth_saying.h"

namespace brelmox {

// What the page does for its view (the page's JavaScript): texts and enabled states of its
// elements by id, the bar's position and the message box.
class PageWindow {
 public:
  virtual ~PageWindow() = default;
  virtual void SetText(std::string_view element, std::string_view text) = 0;
  virtual void Enable(std::string_view element, bool enabled) = 0;
  virtual void SetProgress(int position) = 0;
  virtual void ShowMessage(std::string_view text) = 0;
};

// The window's words as PageWindow calls.
class ElementSink : public WindowSink {
 public:
  explicit ElementSink(PageWindow& window) : window_(window) {}
  // The status line is shown in full and told to readers by an element of its own that changes
  // only for news (see IsWorthSaying): a live region told every percentage would keep a reader
  // talking long after the update ended.
  void SetText(WindowItem item, std::string_view text) override {
    window_.SetText(ElementOf(item), text);
    if (item != WindowItem::kStatusLine) return;
    if (text.empty() || IsWorthSaying(status_, text)) window_.SetText(kSpokenStatus, text);
    status_ = text;
  }
  void Enable(WindowItem item, bool enabled) override { window_.Enable(ElementOf(item), enabled); }
  void SetProgress(int position) override { window_.SetProgress(position); }
  void ShowMessage(std::string_view text) override { window_.ShowMessage(text); }

  // The id of the page's element (web/index.html) that shows an item.
  static std::string_view ElementOf(WindowItem item);
  // The status line's live region for readers; emptied with the status line, so that the same
  // news again is a change a reader is told of.
  static constexpr std::string_view kSpokenStatus = "status-spoken";

 private:
  PageWindow& window_;
  std::string status_;
};

class PageView final : private ElementSink, public WindowWords {
 public:
  explicit PageView(PageWindow& window)
      : ElementSink(window), WindowWords(static_cast<ElementSink&>(*this)) {}
};

}  // namespace brelmox
