// SPDX-License-Identifier: MIT
#include <windows.h>

#include <filesystem>

#include "cli/files/file_system.h"
#include "image/file_name.h"
#include "session/windows_error_text.h"

namespace brelmox::cli {

namespace {

HANDLE Handle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

PathFacts FactsOfHandle(HANDLE handle) {
  PathFacts facts;
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      facts.kind = PathKind::kFifo;
      return facts;
    case FILE_TYPE_CHAR:
      facts.kind = PathKind::kDevice;
      return facts;
    default:
      facts.kind = PathKind::kOther;
      return facts;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) {
    facts.kind = PathKind::kOther;
    facts.error = WindowsErrorText(GetLastError());
    return facts;
  }
  facts.identity = {info.dwVolumeSerialNumber,
                    (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  facts.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  facts.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder
                                                                       : PathKind::kRegular;
  return facts;
}

}  // namespace

PathFacts FactsOfPath(const std::string& path) {
  // No access asked, only the attributes: a pipe or a device opens so without waiting; backup
  // semantics let a folder open too.
  const HANDLE handle = CreateFileW(PathOfFileName(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    PathFacts facts;
    facts.kind = error == ERROR_FILE_NOT_FOUND   ? PathKind::kMissing
                 : error == ERROR_PATH_NOT_FOUND ? PathKind::kNoFolder
                                                 : PathKind::kOther;
    facts.error = WindowsErrorText(error);
    return facts;
  }
  const PathFacts facts = FactsOfHandle(handle);
  CloseHandle(handle);
  return facts;
}

std::optional<std::string> WhyFolderUnwritable(const std::string&) {
  // Whether a folder takes a new file is decided by its access list, which only the attempt
  // tells; the open says why.
  return std::nullopt;
}

OutputFile::~OutputFile() {
  Close();
}

std::optional<std::string> OutputFile::Open(const std::string& path, Mode mode, bool mayExist) {
  Close();
  // Appending only: each write lands at the end, whole, as O_APPEND does.
  const DWORD access = mode == Mode::kAppend ? FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE
                                             : GENERIC_WRITE | FILE_READ_ATTRIBUTES;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const std::filesystem::path name = PathOfFileName(path);
  HANDLE handle =
      CreateFileW(name.c_str(), access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  created_ = handle != INVALID_HANDLE_VALUE;
  if (!created_ && GetLastError() == ERROR_FILE_EXISTS) {
    if (!mayExist) return "it already exists";
    handle = CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return WindowsErrorText(GetLastError());
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  return std::nullopt;
}

PathFacts OutputFile::Facts() const {
  return FactsOfHandle(Handle(handle_));
}

std::optional<std::string> OutputFile::Truncate() {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(Handle(handle_), start, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(Handle(handle_))) {
    return WindowsErrorText(GetLastError());
  }
  return std::nullopt;
}

std::optional<std::string> OutputFile::Write(std::string_view text) {
  DWORD written = 0;
  if (!WriteFile(Handle(handle_), text.data(), static_cast<DWORD>(text.size()), &written,
                 nullptr)) {
    return WindowsErrorText(GetLastError());
  }
  if (written != text.size()) return "the disk took only part of a line";
  return std::nullopt;
}

std::optional<std::string> OutputFile::Sync() {
  if (!FlushFileBuffers(Handle(handle_))) return WindowsErrorText(GetLastError());
  return std::nullopt;
}

void OutputFile::Close() {
  if (handle_ != -1) CloseHandle(Handle(handle_));
  handle_ = -1;
}

std::optional<std::string> SyncFolderOf(const std::string&) {
  // Windows offers no call that pushes a folder's entries to the disk; NTFS keeps a new entry
  // in its journal.
  return std::nullopt;
}

}  // namespace brelmox::cli
