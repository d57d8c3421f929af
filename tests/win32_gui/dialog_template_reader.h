// SPDX-License-Identifier: MIT
#pragma once
// Reads an extended dialog template back from the program's resources, so that tests can
// compare it field by field with what the windows were built from.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace brelmox::test {

struct TemplateItem {
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::string className;  // predefined classes by their names ("Button", "Static"...)
  std::string text;
};

struct DialogTemplate {
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::string typeface;
  std::vector<TemplateItem> items;
};

class TemplateCursor {
 public:
  explicit TemplateCursor(const BYTE* at) : at_(at) {}
  template <typename T>
  T Take() {
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  // A string of 16-bit characters (ASCII in our templates) or an ordinal (0xFFFF, number),
  // given as "#" and the number; a class ordinal names one of the system's predefined classes.
  std::string ClassName() {
    const std::string name = NameOrOrdinal();
    if (name == "#128") return "Button";
    if (name == "#129") return "Edit";
    if (name == "#130") return "Static";
    return name;
  }
  std::string NameOrOrdinal() {
    const WORD first = Take<WORD>();
    if (first == 0xFFFF) return "#" + std::to_string(Take<WORD>());
    std::string text;
    for (WORD c = first; c != 0; c = Take<WORD>()) text.push_back(static_cast<char>(c));
    return text;
  }
  void AlignTo4(const BYTE* base) {
    while ((at_ - base) % 4 != 0) ++at_;
  }

 private:
  const BYTE* at_;
};

// Window class names are matched without regard to case (the resource compiler upper-cases
// the names it stores as text).
inline bool SameClass(const std::string& a, const std::string& b) {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

inline std::optional<DialogTemplate> ReadDialogTemplate(int templateId) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(templateId), MAKEINTRESOURCEA(5));
  if (found == nullptr) return std::nullopt;
  const auto* base = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  TemplateCursor in(base);
  if (in.Take<WORD>() != 1 || in.Take<WORD>() != 0xFFFF) return std::nullopt;  // DIALOGEX only
  DialogTemplate dialog;
  in.Take<DWORD>();  // help id
  dialog.exStyle = in.Take<DWORD>();
  dialog.style = in.Take<DWORD>();
  const WORD count = in.Take<WORD>();
  dialog.x = in.Take<short>();
  dialog.y = in.Take<short>();
  dialog.cx = in.Take<short>();
  dialog.cy = in.Take<short>();
  in.NameOrOrdinal();  // menu
  in.NameOrOrdinal();  // window class
  dialog.caption = in.NameOrOrdinal();
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = in.Take<WORD>();
    dialog.weight = in.Take<WORD>();
    dialog.italic = in.Take<BYTE>();
    dialog.charset = in.Take<BYTE>();
    dialog.typeface = in.NameOrOrdinal();
  }
  for (WORD i = 0; i < count; ++i) {
    in.AlignTo4(base);
    TemplateItem item;
    in.Take<DWORD>();  // help id
    item.exStyle = in.Take<DWORD>();
    item.style = in.Take<DWORD>();
    item.x = in.Take<short>();
    item.y = in.Take<short>();
    item.cx = in.Take<short>();
    item.cy = in.Take<short>();
    item.id = in.Take<DWORD>();
    item.className = in.ClassName();
    item.text = in.NameOrOrdinal();
    const WORD extra = in.Take<WORD>();
    for (WORD b = 0; b < extra; ++b) in.Take<BYTE>();
    dialog.items.push_back(std::move(item));
  }
  return dialog;
}

}  // namespace brelmox::test
