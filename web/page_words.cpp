// SPDX-License-Identifier: MIT
// Run by the build: writes the page's HTML from web/index.html with the window's first words in
// it, as the core shows them when the window opens (WindowWords::ShowInitialWindow), so that the
// page paints its window before the core has loaded. The template marks an element's text with
// {{id}}, the id of the element that shows the item; a mark the window has no words for fails the
// build. The device text is not marked: its first value is news for screen readers, told when the
// core writes it.
//
// page_words <template> <page>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "session/window_words.h"
#include "web/page_elements.h"

namespace brelmox {
namespace {

// The texts the window is given, by element id.
class FirstWords final : public MainWindow {
 public:
  void SetText(WindowItem item, std::string_view text, bool /*news*/) override {
    texts[ElementOf(item)] = text;
  }
  void Enable(WindowItem /*item*/, bool /*enabled*/) override {}
  void SetProgress(int /*position*/) override {}
  void ShowMessage(std::string_view /*text*/) override {}

  std::map<std::string, std::string, std::less<>> texts;
};

// `text` as the content of an HTML element, to the byte as the parser reads it back.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':  // a raw one the parser would drop from each line end
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace
}  // namespace brelmox

int main(int argc, char** argv) {
  using namespace brelmox;
  if (argc != 3) {
    std::cerr << "usage: page_words <template> <page>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream html;
  html << in.rdbuf();
  if (!in) {
    std::cerr << "page_words: cannot read " << argv[1] << '\n';
    return 1;
  }
  FirstWords words;
  WindowWords(words).ShowInitialWindow();

  const std::string page = html.str();
  std::string out;
  std::size_t at = 0;
  for (std::size_t open; (open = page.find("{{", at)) != std::string::npos;) {
    const std::size_t close = page.find("}}", open);
    const std::string_view id =
        close == std::string::npos ? "" : std::string_view(page).substr(open + 2, close - open - 2);
    const auto text = words.texts.find(id);
    if (text == words.texts.end()) {
      std::cerr << "page_words: " << argv[1] << " marks {{" << id
                << "}}, which the window has no words for\n";
      return 1;
    }
    out.append(page, at, open - at);
    out += Escaped(text->second);
    at = close + 2;
  }
  out.append(page, at);
  std::ofstream written(argv[2], std::ios::binary);
  written << out;
  if (!written.flush()) {
    std::cerr << "page_words: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
