// SPDX-License-Identifier: MIT
// The support logs' system part on Windows. The folders inherit the access rights of the
// user's local application data, which only the user (and the system's administrators) reach.

#include <windows.h>

#include "session/support_log_files.h"
#include "session/windows_error_text.h"

namespace brelmox {
namespace {

namespace fs = std::filesystem;

}  // namespace

fs::path SupportLogFolder() {
  const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), size));
  const fs::path folder(value);
  if (!folder.is_absolute()) return {};
  return folder / L"Brelmox Updater" / L"logs";
}

namespace support_log_system {

std::string PathText(const fs::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  // Lone surrogates become U+FFFD.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

std::string Description() {
  // GetVersionEx answers as the program's manifest allows; the kernel's own call does not.
  using GetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
  using WineVersionCall = const char*(CDECL*)();
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  std::string text = "Windows";
  if (ntdll == nullptr) return text;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  const auto getVersion = reinterpret_cast<GetVersionCall>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (getVersion != nullptr && getVersion(&version) == 0) {
    text += " " + std::to_string(version.dwMajorVersion) + "." +
            std::to_string(version.dwMinorVersion) + "." + std::to_string(version.dwBuildNumber);
  }
  // Wine says which of its versions stands in for Windows.
  const auto wineVersion = reinterpret_cast<WineVersionCall>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version")));
  if (wineVersion != nullptr) text += std::string(" (Wine ") + wineVersion() + ")";
  return text;
}

std::string MakeFolder(const fs::path& folder) {
  fs::path prefix;
  for (const fs::path& part : folder) {
    prefix /= part;
    if (!prefix.has_relative_path()) continue;  // the drive and its root
    if (CreateDirectoryW(prefix.c_str(), nullptr)) continue;
    const DWORD error = GetLastError();
    // A folder that is there may still answer "access denied" where the user may not create.
    const DWORD attributes = GetFileAttributesW(prefix.c_str());
    if (error == ERROR_ALREADY_EXISTS ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
      continue;
    }
    return PathText(prefix) + ": " + WindowsErrorText(error);
  }
  return {};
}

bool IsRealFolder(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

NewFile WriteNewFile(const fs::path& path, std::string_view text, std::string& why) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFile::kExists;
    why = WindowsErrorText(error);
    return NewFile::kFailed;
  }
  DWORD written = 0;
  const bool wrote =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
      written == text.size();
  const DWORD error = wrote ? ERROR_SUCCESS : GetLastError();
  const bool closed = CloseHandle(file) != 0;
  if (wrote && closed) return NewFile::kWritten;
  why = WindowsErrorText(error != ERROR_SUCCESS ? error : GetLastError());
  DeleteFileW(path.c_str());  // no half log
  return NewFile::kFailed;
}

}  // namespace support_log_system
}  // namespace brelmox
